#pragma once
#include <functional>
#include <string>

#include "platform/ui/Picture.h"

class DeploymentSettings;
class Log;

// The one gateway to the social network and the game back-end, alive across every screen.
// This build has neither network client, so the player is always logged out: screens see
// no login and no pictures, and back-end calls say so in the log.
class FacebookAndPlayFabManager {
public:
    FacebookAndPlayFabManager(Log& log, const DeploymentSettings& deployment);
    ~FacebookAndPlayFabManager();
    FacebookAndPlayFabManager(const FacebookAndPlayFabManager&) = delete;
    FacebookAndPlayFabManager& operator=(const FacebookAndPlayFabManager&) = delete;

    // The app's manager. Never null: until the app installs its own, and after it is gone,
    // a logged-out one that writes no log answers.
    static FacebookAndPlayFabManager* _instance;
    static FacebookAndPlayFabManager& Instance() { return *_instance; }
    // Makes this the app's manager; its destructor hands back to the logged-out one.
    void install() { _instance = this; }
    static FacebookAndPlayFabManager& loggedOut();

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

private:
    Log& m_log;
};

inline FacebookAndPlayFabManager* FacebookAndPlayFabManager::_instance = &FacebookAndPlayFabManager::loggedOut();
