#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend/GameBackend.h"

class WebClient;
class Log;
struct WebResponse;

// The game back-end's Client HTTP API over the web client: each call is a POST of a JSON
// object to {baseUrl}/Client/{Operation}, with the session ticket in X-Authorization. An
// answer counts as success only when its envelope says code 200 and carries data; anything
// else is handed to the caller as the envelope's error, whatever the HTTP status was.
class WebGameBackend : public GameBackend {
public:
    struct Config {
        // As "https://titleid.example.com" (no trailing slash).
        std::string baseUrl;
    };
    using DataCallback = std::function<void(const nlohmann::json& data)>;

    static constexpr std::size_t kMaxAnswerBytes = 512 * 1024;

    WebGameBackend(WebClient& web, Log& log, Config config);

    void setTitleId(const std::string& titleId) override { m_titleId = titleId; }
    std::string titleId() const override { return m_titleId; }
    bool isLoggedIn() const override { return !m_ticket.empty(); }
    void loginWithSocialToken(const std::string& titleId, const std::string& accessToken, bool createAccount,
                              const Lifetime& owner, Done<BackendLoginResult> done, ErrorCallback failed) override;
    void updateDisplayName(const std::string& name, const Lifetime& owner, Done<std::string> done,
                           ErrorCallback failed) override;
    void getAccountInfo(const std::string& playFabId, const Lifetime& owner, Done<BackendAccountInfo> done,
                        ErrorCallback failed) override;
    void updateStatistics(const std::vector<StatisticUpdate>& stats, const Lifetime& owner, std::function<void()> done,
                          ErrorCallback failed) override;
    void getStatistics(const std::vector<std::string>& names, const Lifetime& owner,
                       Done<std::vector<StatisticValue>> done, ErrorCallback failed) override;
    void getLeaderboard(const std::string& statistic, int startPosition, int maxResults, const Lifetime& owner,
                        Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed) override;
    void getFriendLeaderboard(const std::string& statistic, int startPosition, int maxResults, bool includeSocialFriends,
                              const Lifetime& owner, Done<std::vector<PlayerLeaderboardEntry>> done,
                              ErrorCallback failed) override;
    void getLeaderboardAroundPlayer(const std::string& statistic, int maxResults, const Lifetime& owner,
                                    Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed) override;
    void getFriendLeaderboardAroundPlayer(const std::string& statistic, int maxResults, bool includeSocialFriends,
                                          const Lifetime& owner, Done<std::vector<PlayerLeaderboardEntry>> done,
                                          ErrorCallback failed) override;
    void logOut() override;
    void poll() override;
    bool hasWork() const override { return !m_due.empty(); }

    // One Client API operation with any request body; the other calls are made of this.
    void call(const std::string& operation, const nlohmann::json& request, bool needsTicket, const Lifetime& owner,
              DataCallback done, ErrorCallback failed);
    // The error an answer stands for; empty error name when it is a success.
    static BackendError errorFrom(const WebResponse& response, const nlohmann::json& body);

private:
    void board(const std::string& operation, const nlohmann::json& request, const Lifetime& owner,
               Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed);

    WebClient& m_web;
    Log& m_log;
    Config m_config;
    std::string m_titleId;
    std::string m_ticket;
    struct Due {
        std::weak_ptr<void> owner;
        ErrorCallback failed;
        BackendError error;
    };
    std::vector<Due> m_due;
};
