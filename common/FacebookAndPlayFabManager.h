#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/GameBackend.h"
#include "platform/engine/Lifetime.h"
#include "platform/social/DeviceLoginPrompt.h"
#include "platform/ui/Picture.h"

struct Services;
class Assets;
class Log;
class SocialNetwork;

struct SocialAnswer;
struct GraphResult;

// The one gateway to the social network and the game back-end, alive across every screen:
// the login to both, the player's name and picture and the opponent's, the display name,
// the best score, the leaderboards and the share. No log line it writes holds an access
// token or a session ticket.
class FacebookAndPlayFabManager {
public:
    using AnswerCallback = std::function<void(const SocialAnswer&)>;
    using GraphCallback = std::function<void(const GraphResult&)>;
    using TextureCallback = std::function<void(const PicturePtr&)>;
    using LeaderboardCallback = std::function<void(const std::vector<PlayerLeaderboardEntry>&)>;

    static constexpr int PictureWidth = 140;
    static constexpr int PictureHeight = 140;

    // Comes to life with the app: reports whether the social network client is ready, and
    // readies it; then gives the back-end the game's identifier.
    FacebookAndPlayFabManager(const Services& services, Assets& assets);
    ~FacebookAndPlayFabManager();
    FacebookAndPlayFabManager(const FacebookAndPlayFabManager&) = delete;
    FacebookAndPlayFabManager& operator=(const FacebookAndPlayFabManager&) = delete;

    // The world's manager, by the name the game's code calls it: a thin forward to the
    // manager of the GameWorld that lives now (the latest, when a test makes two). GameWorld
    // hands its manager to the components that use it; outside a world there is none, and the
    // forward throws rather than let a missing world go unnoticed.
    static FacebookAndPlayFabManager& Instance();
    // Whether a world's manager lives now.
    static bool present();
    // Makes this the world's manager for as long as it lives.
    void install();

    // Read permissions asked at login; the friends permission makes the friends board.
    std::vector<std::string> _permissions{"public_profile", "email", "user_friends"};
    // Settings of the deployment.
    std::string _playFabTitleId;
    std::string _contentUrl;
    std::string _contentTitle;
    std::string _contentDescription;
    std::string _pictureUrl;
    const std::string& PlayFabTitleId = _playFabTitleId;

    std::string PlayFabUserId;
    bool IsLoggedOnPlayFab = false;
    bool IsLoggedOnFacebook = false;
    std::string FacebookUserId;
    std::string FacebookUserName;
    PicturePtr FacebookUserPictureSprite;
    PicturePtr FacebookOppPictureSprite;

    // While a login waits for the person to approve it on another screen: the code and the
    // address to show them.
    bool IsWaitingForLoginApproval = false;
    DeviceLoginPrompt LoginPrompt;
    // Whether the player let the game see their friends at the last login.
    bool FriendsPermissionGranted() const;

    void LogOnFacebook(AnswerCallback success = {}, AnswerCallback error = {});
    // Called when the player closes the login popup: the waiting login ends as cancelled.
    void CancelLogOnFacebook();
    void SetLoggedInfo();
    void GetOppInfo(const std::string& id);
    void GetFacebookUserName(const std::string& id, GraphCallback success = {}, GraphCallback error = {});
    void GetFacebookUserPicture(const std::string& id, int width, int height, GraphCallback success = {},
                                GraphCallback error = {});
    void GetFacebookUserPictureFromUrl(const std::string& id, int width, int height, GraphCallback success = {},
                                       GraphCallback error = {});
    void GetTextureFromGraphResult(const SocialAnswer& result, TextureCallback callback);
    void LogOutFacebook();
    void LogOnPlayFab();
    void PlayFabLoginSuccessCallback(const BackendLoginResult& result);
    void PlayFabErrorCallback(const BackendError* error);
    void UpdateStat(const std::string& name, int value, std::function<void()> success = {});
    void UpdatePlayFabDisplayUserName();
    void GetLeaderboard(const std::string& name, bool friendsOnly, int maxResults, LeaderboardCallback success,
                        int startPosition);
    // The rows around the player's own (friends or global board); empty when they have no score.
    void GetLeaderboardAroundPlayer(const std::string& name, bool friendsOnly, int maxResults,
                                    LeaderboardCallback success);
    void ShareOnFacebook(AnswerCallback success = {}, AnswerCallback error = {});
    bool ValidateResult(const SocialAnswer& result);

private:
    void graphPicture(const std::string& path, bool wantTexture, const char* successLine, GraphCallback success,
                      GraphCallback error);
    // True (logged, error called) when id is neither "me" nor a plain user id.
    bool refuseUnplainId(const std::string& id, const char* operation, const GraphCallback& error);

    Log& m_log;
    SocialNetwork& m_social;
    GameBackend& m_backend;
    Assets* m_assets = nullptr;
    Lifetime m_life;
};

