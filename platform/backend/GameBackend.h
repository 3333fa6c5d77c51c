#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/BackendError.h"
#include "platform/engine/Lifetime.h"

// One row of a leaderboard, as the back-end sends it.
struct PlayerLeaderboardEntry {
    int position = 0;  // counted from 0
    std::string playFabId;
    std::string displayName;
    int statValue = 0;
};

struct StatisticUpdate {
    std::string statisticName;
    int value = 0;
};

struct StatisticValue {
    std::string statisticName;
    int value = 0;
    int version = 0;
};

struct BackendLoginResult {
    std::string playFabId;
    bool newlyCreated = false;
};

struct BackendAccountInfo {
    std::string playFabId;
    std::string displayName;
    std::string socialUserId;
};

// The game back-end's Client API as the game uses it: login with the social network's access
// token, the display name, statistics and the global and friends leaderboards. Answers come
// on the game thread from a later poll() or web poll, never from inside the call, and are
// dropped when their owner has ended. The session ticket stays inside the client.
class GameBackend {
public:
    using ErrorCallback = std::function<void(const BackendError&)>;
    template <class T>
    using Done = std::function<void(const T&)>;

    virtual ~GameBackend() = default;

    // Called when the manager starts: the game's identifier on the back-end.
    virtual void setTitleId(const std::string& titleId) = 0;
    virtual std::string titleId() const = 0;
    // Whether a login succeeded and its session ticket is held.
    virtual bool isLoggedIn() const = 0;

    // Called after the social network login.
    virtual void loginWithSocialToken(const std::string& titleId, const std::string& accessToken, bool createAccount,
                                      const Lifetime& owner, Done<BackendLoginResult> done, ErrorCallback failed) = 0;
    virtual void updateDisplayName(const std::string& name, const Lifetime& owner, Done<std::string> done,
                                   ErrorCallback failed) = 0;
    // An empty id asks for the player's own account.
    virtual void getAccountInfo(const std::string& playFabId, const Lifetime& owner, Done<BackendAccountInfo> done,
                                ErrorCallback failed) = 0;
    virtual void updateStatistics(const std::vector<StatisticUpdate>& stats, const Lifetime& owner,
                                  std::function<void()> done, ErrorCallback failed) = 0;
    // No names asks for every statistic of the player.
    virtual void getStatistics(const std::vector<std::string>& names, const Lifetime& owner,
                               Done<std::vector<StatisticValue>> done, ErrorCallback failed) = 0;
    virtual void getLeaderboard(const std::string& statistic, int startPosition, int maxResults, const Lifetime& owner,
                                Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed) = 0;
    virtual void getFriendLeaderboard(const std::string& statistic, int startPosition, int maxResults,
                                      bool includeSocialFriends, const Lifetime& owner,
                                      Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed) = 0;
    // The rows around the player on a board, the player in the middle where the board allows;
    // empty when the player has no value of the statistic.
    virtual void getLeaderboardAroundPlayer(const std::string& statistic, int maxResults, const Lifetime& owner,
                                            Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed) = 0;
    virtual void getFriendLeaderboardAroundPlayer(const std::string& statistic, int maxResults,
                                                  bool includeSocialFriends, const Lifetime& owner,
                                                  Done<std::vector<PlayerLeaderboardEntry>> done,
                                                  ErrorCallback failed) = 0;
    // Called at log-out: forgets the session ticket.
    virtual void logOut() = 0;

    // Called once a frame by the engine's network step: delivers answers made without the web.
    virtual void poll() = 0;
    // True while poll() has answers to deliver; a game with a still screen polls only then.
    // Requests in flight are the web client's.
    virtual bool hasWork() const { return true; }
};
