#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/backend/ApiReply.h"
#include "server/backend/BackendConfig.h"
#include "server/backend/BackendLog.h"
#include "server/backend/BackendStore.h"
#include "server/backend/SocialStandIn.h"

#include "server/backend/HttpRouter.h"

// The Client HTTP API the game uses, under /Client/: login with a social network access
// token, display names, statistics and leaderboards. Every call is a POST of one JSON
// object; every call but the login carries the session ticket in X-Authorization.
class ClientApi {
public:
    // Tells who an access token belongs to; nothing for a token that is not valid.
    using Identify = std::function<std::optional<SocialIdentity>(const std::string& accessToken)>;

    static constexpr int kDefaultPageSize = 10;
    static constexpr int kMaxPageSize = 100;
    static constexpr int kMaxStatisticsPerCall = 25;

    ClientApi(const BackendConfig& config, BackendStore& store, const BackendLog& log, Identify identify);

    // Called once at start-up: adds the routes to the server.
    void addRoutes(HttpRouter& server);

private:
    using Handler = void (ClientApi::*)(const std::string& playerId, const nlohmann::json& body,
                                        HttpResponse& res);
    void route(HttpRouter& server, const std::string& name, Handler handler, bool needsTicket);

    void login(const nlohmann::json& body, HttpResponse& res);
    void updateDisplayName(const std::string& playerId, const nlohmann::json& body, HttpResponse& res);
    void accountInfo(const std::string& playerId, const nlohmann::json& body, HttpResponse& res);
    void playerProfile(const std::string& playerId, const nlohmann::json& body, HttpResponse& res);
    void updateStatistics(const std::string& playerId, const nlohmann::json& body, HttpResponse& res);
    void playerStatistics(const std::string& playerId, const nlohmann::json& body, HttpResponse& res);
    void leaderboard(const std::string& playerId, const nlohmann::json& body, HttpResponse& res);
    void friendLeaderboard(const std::string& playerId, const nlohmann::json& body, HttpResponse& res);
    void leaderboardAroundPlayer(const std::string& playerId, const nlohmann::json& body, HttpResponse& res);
    void friendLeaderboardAroundPlayer(const std::string& playerId, const nlohmann::json& body, HttpResponse& res);
    void sendBoard(const std::vector<BackendStore::BoardEntry>& entries, HttpResponse& res);

    // The player of the request's session ticket, or nothing (and the answer made).
    // What the store keeps of a session ticket: its hash, bound to this title.
    std::string ticketKey(const std::string& ticket) const;
    std::optional<std::string> authenticate(const HttpRequest& req, HttpResponse& res);

    const BackendConfig& m_config;
    BackendStore& m_store;
    const BackendLog& m_log;
    Identify m_identify;
};
