#pragma once
#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

// The one gateway to the social network and the game back-end, alive across every screen.
// This build has neither network client, so the player is always logged out: screens see
// no login and no pictures, and back-end calls say so in the log.
class FacebookAndPlayFabManager : public Component {
public:
    ~FacebookAndPlayFabManager() override;

    static inline FacebookAndPlayFabManager* _instance = nullptr;
    // The registered manager; the first call makes it.
    static FacebookAndPlayFabManager& Instance(Engine& engine);

    void awake() override;

    // Writes one statistic of the player on the back-end; success is called when it is stored.
    void UpdateStat(const std::string& name, int value, std::function<void()> success = {});

    // Starts the social network login; success is called once it and the back-end login
    // have been asked for. Without a social network client it only logs why not.
    void LogOnFacebook(std::function<void()> success, std::function<void(const std::string&)> error = {});
    // Shares the game's link on the social network.
    void ShareOnFacebook(std::function<void()> success = {}, std::function<void(const std::string&)> error = {});
    void LogOutFacebook();

    // The back-end game identifier, from the deployment settings.
    std::string PlayFabTitleId;
    std::string PlayFabUserId;
    bool IsLoggedOnPlayFab = false;
    bool IsLoggedOnFacebook = false;
    std::string FacebookUserId;
    std::string FacebookUserName;
    PicturePtr FacebookUserPictureSprite;
    PicturePtr FacebookOppPictureSprite;
};
