/*
 * Puts the back-end together and stands between the HTTP server and the request handlers. open()
 * builds the parts in the order they depend on each other: store, router and rate limit, the way
 * to identify a player, the API routes, and last the listening socket. After that each request
 * comes in through serve(), which applies CORS, the rate limit and error handling around the
 * router, while requests the HTTP server turns down itself are worded by refuse(). run() needs an
 * open() that succeeded.
 */
#include "server/backend/BackendServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <set>
#include <filesystem>

#include "server/backend/AddressRateLimit.h"
#include "server/backend/ApiReply.h"
#include "server/backend/BackendStore.h"
#include "server/backend/ClientApi.h"
#include "server/backend/HttpRouter.h"
#include "server/backend/HttpServer.h"
#include "server/backend/NetworkIdentity.h"
#include "server/backend/SocialStandIn.h"
#include "server/backend/StandInRoutes.h"

namespace {

// Whether the store named is a SQLite file that is already there (a PostgreSQL database
// always is: its schema is made when missing).
bool storeFileExists(const std::string& spec)
{
    // Cuts the seven characters of "sqlite:" off below, so "sqlite:tavo-backend.db" is looked up
    // as "tavo-backend.db".
    if (spec.rfind("sqlite:", 0) != 0) return false;
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as absent instead of
    // throwing.
    return std::filesystem::exists(spec.substr(7), ec);
}

}  // namespace

BackendServer::BackendServer(BackendConfig config, BackendLog log) : m_config(std::move(config)), m_log(std::move(log))
{
}

// Defined here, where the includes make the owned classes complete types, as a unique_ptr needs in
// order to delete them.
BackendServer::~BackendServer() = default;

bool BackendServer::open(std::string& error)
{
    try {
        // Must be asked before the store is opened, since opening a SQLite database can create the
        // file.
        const bool existed = storeFileExists(m_config.store);
        // PostgreSQL answers over the network: a connection per request thread, so that the
        // threads wait on the database side by side. SQLite writes one at a time anyway.
        std::vector<std::unique_ptr<SqlDatabase>> pool;
        pool.push_back(openSqlDatabase(m_config.store));
        // The first connection is already in the pool, so the count starts at 1: eight threads
        // give eight PostgreSQL connections, while SQLite keeps one.
        if (pool.front()->kind() != "sqlite")
            for (int i = 1; i < m_config.threads; ++i) pool.push_back(openSqlDatabase(m_config.store));
        m_store = std::make_unique<BackendStore>(std::move(pool));
        // True only for a SQLite file that was there before and came without --create-store. A new
        // file, a PostgreSQL store or the option itself gives false.
        m_store->prepare(existed && !m_config.createStore);
    } catch (const SqlError& e) {
        error = e.what();
        return false;
    }

    m_router = std::make_unique<HttpRouter>();
    // A limit of 50 allows bursts of 150. With 0 the limiter lets everything through before it
    // looks at the burst.
    m_rateLimit = std::make_unique<AddressRateLimit>(m_config.rateLimit, m_config.rateLimit * 3.0);

    ClientApi::Identify identify;
    if (m_config.standIn) {
        // The three values have the same type, so the compiler would not notice if their order
        // were mixed up.
        SocialStandIn::Timing timing{m_config.deviceInterval, m_config.deviceCodeLifetime, m_config.accessTokenLifetime};
        m_standIn = std::make_unique<SocialStandIn>(timing);
        // The stand-in's accounts are kept in the store: a restart keeps every name and password.
        std::vector<SocialStandIn::User> users;
        try {
            // The friends go from a list into a set, so a friend stored twice counts once.
            for (auto& a : m_store->standInAccounts())
                users.push_back({a.id, a.name, std::set<std::string>(a.friends.begin(), a.friends.end()), a.passwordHash});
        } catch (const SqlError& e) {
            error = std::string("cannot read the stand-in's accounts: ") + e.what();
            return false;
        }
        SocialStandIn::Persistence keep;
        // The user's friends are not written here; they have their own hook below. The time is
        // passed in milliseconds.
        keep.saveUser = [this](const SocialStandIn::User& u) {
            m_store->saveStandInAccount(u.id, u.name, u.passwordHash,
                                        std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
        };
        keep.saveFriends = [this](const std::string& id, const std::vector<std::string>& friends) {
            m_store->saveStandInFriends(id, friends);
        };
        m_standIn->restore(users, std::move(keep));
        m_standInRoutes = std::make_unique<StandInRoutes>(*m_standIn, m_log, !m_config.tlsCertFile.empty());
        m_standInRoutes->addRoutes(*m_router);
        identify = [this](const std::string& token) { return m_standIn->identify(token, SocialStandIn::Clock::now()); };
    } else if (!m_config.socialNetworkUrl.empty()) {
        identify = networkIdentify(m_config.socialNetworkUrl);
    }
    m_api = std::make_unique<ClientApi>(m_config, *m_store, m_log, identify);
    m_api->addRoutes(*m_router);

    // Goes through serve() like other calls, so a monitor's checks also count against its
    // address's rate limit.
    m_router->Get("/health", [this](const HttpRequest&, HttpResponse& res) {
        const bool ok = m_store->healthy();
        res.status = ok ? 200 : 503;
        res.set_content(nlohmann::json{{"status", ok ? "ok" : "store unavailable"},
                                       {"store", m_store->kind()},
                                       {"standIn", m_config.standIn}}
                            .dump(),
                        "application/json");
    });

    HttpServerSettings settings;
    settings.host = m_config.listenHost;
    settings.port = m_config.listenPort;
    settings.tlsCertFile = m_config.tlsCertFile;
    settings.tlsKeyFile = m_config.tlsKeyFile;
    settings.threads = m_config.threads;
    settings.maxBodyBytes = m_config.maxBodyBytes;
    settings.headTimeout = m_config.headTimeout;
    settings.maxConnections = m_config.maxConnections;
    settings.maxConnectionsPerAddress = m_config.maxConnectionsPerAddress;
    settings.maxInFlightPerAddress = m_config.maxInFlightPerAddress;
    // Both callbacks capture this, so the BackendServer must stay in place for as long as the HTTP
    // server can call them.
    m_http = std::make_unique<HttpServer>(
        settings, [this](HttpRequest& req, HttpResponse& res) { serve(req, res); },
        [this](HttpRefusal why, const std::string& origin, HttpResponse& res) { refuse(why, origin, res); });
    if (!m_http->open(error)) return false;
    // Read back from the server because a configured port of 0 becomes a real one only once it is
    // listening.
    m_port = m_http->port();
    m_log.info("listening", {{"address", m_config.listenHost + ":" + std::to_string(m_port)},
                             {"tls", m_config.tlsCertFile.empty() ? "off" : "on"},
                             {"store", m_store->kind()},
                             {"stand_in", m_config.standIn ? "on" : "off"}});
    if (m_config.standIn) m_log.info("stand_in_on", {{"note", "self-hosted social network stand-in with passwords"}});
    return true;
}

// These answers do not pass through serve(), so the CORS headers are added here and no "request"
// line is logged.
void BackendServer::refuse(HttpRefusal why, const std::string& origin, HttpResponse& res) const
{
    // A browser page reads the refusal (and its Retry-After) only with the CORS headers.
    addCors(origin, res);
    switch (why) {
    case HttpRefusal::BadRequest:
        replyError(res, ApiError::InvalidParams, "The request is not one this back-end understands");
        break;
    case HttpRefusal::BodyTooLarge: replyError(res, ApiError::RequestTooLarge, "The request body is too large"); break;
    case HttpRefusal::TooManyInFlight:
        res.set_header("Retry-After", "1");
        replyError(res, ApiError::RateLimitExceeded, "Too many requests from this address at once; slow down");
        break;
    case HttpRefusal::TooManyConnections:
        res.set_header("Retry-After", "1");
        replyError(res, ApiError::RateLimitExceeded, "Too many connections from this address");
        break;
    // The whole server is at its cap, not one address, hence a 503 and a longer wait than the 1
    // second above.
    case HttpRefusal::ServerFull:
        res.set_header("Retry-After", "5");
        replyError(res, ApiError::ServiceUnavailable, "The back-end is full; try again later");
        break;
    }
}

bool BackendServer::corsAllowed(const std::string& origin) const
{
    // The match is exact, including scheme and port. An empty origin is never allowed.
    return !origin.empty() &&
           std::find(m_config.corsOrigins.begin(), m_config.corsOrigins.end(), origin) != m_config.corsOrigins.end();
}

void BackendServer::addCors(const std::string& origin, HttpResponse& res) const
{
    if (corsAllowed(origin)) {
        // Names the one origin instead of a wildcard, which makes the answer depend on the
        // request; Vary tells caches not to hand it to another origin.
        res.set_header("Access-Control-Allow-Origin", origin);
        // Browsers hide Retry-After from a page's script unless it is listed here.
        res.set_header("Access-Control-Expose-Headers", "Retry-After");
        res.set_header("Vary", "Origin");
    } else if (!m_config.corsOrigins.empty()) {
        // An unlisted origin gets Vary too, or a cache could serve this answer without CORS
        // headers to a listed one.
        res.set_header("Vary", "Origin");
    }
}

void BackendServer::serve(HttpRequest& req, HttpResponse& res)
{
    const std::string origin = req.get_header_value("Origin");
    const bool cors = corsAllowed(origin);
    // Handled ahead of the rate limit, so preflights take no tokens from the address.
    if (req.method == "OPTIONS") {
        // A browser's preflight: answered for the listed origins only.
        if (cors) {
            res.status = 204;
            res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
            res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, X-Authorization, X-EntityToken");
            res.set_header("Access-Control-Max-Age", "600");
        } else {
            res.status = 403;
            res.set_content("", "text/plain");
        }
    } else if (!m_rateLimit->allow(req.remote_addr, AddressRateLimit::Clock::now())) {
        res.set_header("Retry-After", "1");
        replyError(res, ApiError::RateLimitExceeded, "Too many requests from this address; slow down");
    } else {
        try {
            // dispatch returns false when no route fits. Should the cut at 80 bytes split a
            // character, replyError replaces the broken part.
            if (!m_router->dispatch(req, res))
                replyError(res, ApiError::NotFound, "No such call: " + req.path.substr(0, 80));
        } catch (const std::exception& e) {
            m_log.error("request_failed", {{"path", req.path.substr(0, 80)}, {"reason", std::string(e.what())}});
            // Drops whatever the handler had already written, so the error does not go out with
            // leftover headers. The exception's text goes to the log, and the client gets a
            // general message.
            res = HttpResponse{};
            replyError(res, ApiError::ServiceUnavailable, "The request could not be served");
        }
    }
    // Has to follow the reset above, which would wipe these headers. A preflight also gets its
    // Access-Control-Allow-Origin here.
    addCors(origin, res);
    // One line per request: method, path (never the query or the body), status and peer.
    m_log.info("request", {{"method", req.method},
                           {"path", req.path.substr(0, 80)},
                           {"status", std::to_string(res.status)},
                           {"peer", req.remote_addr}});
}

bool BackendServer::run()
{
    // m_http is used unchecked, so open() must have returned true first.
    m_http->run();
    m_log.info("stopped");
    return true;
}

void BackendServer::stop()
{
    // Before open() has made the HTTP server there is nothing to stop, and the call does nothing.
    if (m_http) m_http->stop();
}
