/*
 * Puts the parts of the back-end together behind one HTTP server and runs it. open() must succeed
 * before run(): it opens the store, creates the server, installs the caps and routes, and binds
 * the address last, so nothing is served before its handlers exist. A request meets the rate limit
 * first, then its route; failures that leave no body are given the error envelope, and the logger
 * records the outcome. The handlers hold a pointer to this object, which must outlive the serving.
 */
#include "server/backend/BackendServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "server/backend/AddressRateLimit.h"
#include "server/backend/ApiReply.h"
#include "server/backend/BackendStore.h"
#include "server/backend/ClientApi.h"
#include "server/backend/SocialStandIn.h"
#include "server/backend/StandInRoutes.h"

BackendServer::BackendServer(BackendConfig config, BackendLog log) : m_config(std::move(config)), m_log(std::move(log))
{
}

// Defined here, where the types behind the unique pointers are complete; the header only declares
// them.
BackendServer::~BackendServer() = default;

bool BackendServer::open(std::string& error)
{
    try {
        m_store = std::make_unique<BackendStore>(openSqlDatabase(m_config.store));
        // Runs at each start. Only SqlError becomes a message for the caller; other exceptions
        // pass through.
        m_store->createSchema();
    } catch (const SqlError& e) {
        error = e.what();
        return false;
    }

    if (!m_config.tlsCertFile.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(m_config.tlsCertFile.c_str(), m_config.tlsKeyFile.c_str());
        // The library's constructor reports a bad certificate or key through is_valid() and not by
        // throwing.
        if (!tls->is_valid()) {
            error = "cannot use the TLS certificate " + m_config.tlsCertFile + " with its key " + m_config.tlsKeyFile;
            return false;
        }
        m_http = std::move(tls);
    } else {
        m_http = std::make_unique<httplib::Server>();
    }
    const int threads = m_config.threads;
    // The library calls this when it starts to listen and deletes the pool itself. The count is
    // copied into a local, so the lambda does not need this object.
    m_http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    // A longer body makes the library answer 413, which the error handler from addCaps() puts in
    // the envelope.
    m_http->set_payload_max_length(m_config.maxBodyBytes);
    m_http->set_read_timeout(10);
    m_http->set_write_timeout(10);
    // Each open connection holds a request thread; idle ones give it back soon, so that a few
    // idle clients cannot take every thread (and a stop does not wait long for them).
    m_http->set_keep_alive_timeout(2);
    m_http->set_keep_alive_max_count(100);
    // The default of 50 a second gives bursts of 150. The object is made even for 0, where allow()
    // lets everything pass, so the handler needs no null check.
    m_rateLimit = std::make_unique<AddressRateLimit>(m_config.rateLimit, m_config.rateLimit * 3.0);
    addCaps();

    ClientApi::Identify identify;
    if (m_config.standIn) {
        SocialStandIn::Timing timing{m_config.deviceInterval, m_config.deviceCodeLifetime, m_config.accessTokenLifetime};
        m_standIn = std::make_unique<SocialStandIn>(timing);
        // The last argument is true when the server speaks https.
        m_standInRoutes = std::make_unique<StandInRoutes>(*m_standIn, m_log, !m_config.tlsCertFile.empty());
        m_standInRoutes->addRoutes(*m_http);
        identify = [this](const std::string& token) { return m_standIn->identify(token, SocialStandIn::Clock::now()); };
    }
    m_api = std::make_unique<ClientApi>(m_config, *m_store, m_log, identify);
    m_api->addRoutes(*m_http);

    m_http->Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        const bool ok = m_store->healthy();
        // The status carries the result too, so a probe need not read the body. healthy() runs a
        // query and waits for the store's lock like other calls do.
        res.status = ok ? 200 : 503;
        res.set_content(nlohmann::json{{"status", ok ? "ok" : "store unavailable"},
                                       {"store", m_store->kind()},
                                       {"standIn", m_config.standIn}}
                            .dump(),
                        "application/json");
    });

    if (m_config.listenPort == 0) {
        m_port = m_http->bind_to_any_port(m_config.listenHost);
        // The library returns a negative number when it cannot bind. m_port gets the real port
        // here, which is what the log line and port() report.
        if (m_port <= 0) {
            error = "cannot listen on " + m_config.listenHost + " (any port)";
            return false;
        }
    } else {
        if (!m_http->bind_to_port(m_config.listenHost, m_config.listenPort)) {
            error = "cannot listen on " + m_config.listenHost + ":" + std::to_string(m_config.listenPort) +
                    " (in use, or not an address of this machine)";
            return false;
        }
        m_port = m_config.listenPort;
    }
    m_log.info("listening", {{"address", m_config.listenHost + ":" + std::to_string(m_port)},
                             {"tls", m_config.tlsCertFile.empty() ? "off" : "on"},
                             {"store", m_store->kind()},
                             {"stand_in", m_config.standIn ? "on" : "off"}});
    if (m_config.standIn) m_log.info("stand_in_on", {{"note", "development social network; not for real players"}});
    return true;
}

void BackendServer::addCaps()
{
    // Runs before routing, so calls to /health and to unknown paths use up tokens as well.
    m_http->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!m_rateLimit->allow(req.remote_addr, AddressRateLimit::Clock::now())) {
            // One second is enough: the lowest rate above 0 is 1 a second, which refills a whole
            // token in that time.
            res.set_header("Retry-After", "1");
            replyError(res, ApiError::RateLimitExceeded, "Too many requests from this address; slow down");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Answers the library makes itself (unknown route, body too large) get the envelope too.
    m_http->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // The library comes here for statuses from 400 up, including errors a handler has already
        // answered through replyError; those keep their own body.
        if (!res.body.empty()) return;
        if (res.status == 413)
            replyError(res, ApiError::RequestTooLarge, "The request body is too large");
        else if (res.status == 404)
            replyError(res, ApiError::NotFound, "No such call: " + req.path.substr(0, 80));
        else if (res.status == 405 || res.status == 400)
            replyError(res, ApiError::InvalidParams, "The request is not one this back-end understands");
        else
            replyError(res, ApiError::ServiceUnavailable, "The request could not be served");
    });
    m_http->set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            // Throwing it again is the way to reach the message inside an exception_ptr. Something
            // that is not a std::exception stays "unknown".
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        // The reason goes to the log only; the client gets a general sentence.
        m_log.error("request_failed", {{"path", req.path.substr(0, 80)}, {"reason", what}});
        replyError(res, ApiError::ServiceUnavailable, "The request could not be served");
    });
    // One line per request: method, path (never the query or the body), status and time.
    m_http->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        m_log.info("request", {{"method", req.method},
                               {"path", req.path.substr(0, 80)},
                               {"status", std::to_string(res.status)},
                               {"peer", req.remote_addr}});
    });
}

bool BackendServer::run()
{
    // Blocks until stop() is called or serving fails. It needs the server and the bound address
    // that open() leaves behind.
    const bool ok = m_http->listen_after_bind();
    m_log.info("stopped");
    return ok;
}

void BackendServer::stop()
{
    // Before open() has made a server there is nothing to stop, and the call does nothing.
    if (m_http) m_http->stop();
}
