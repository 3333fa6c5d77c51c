#pragma once
#include <memory>
#include <string>

#include "server/backend/BackendConfig.h"
#include "server/backend/BackendLog.h"

class BackendStore;
class SocialStandIn;
class ClientApi;
class StandInRoutes;
class AddressRateLimit;
class HttpRouter;
class HttpServer;
struct HttpRequest;
struct HttpResponse;
enum class HttpRefusal;

// tavo-backend: the store, the Client API, the social network stand-in and the health
// endpoint behind one HTTP (or HTTPS) server, with the caps every request passes first.
class BackendServer {
public:
    BackendServer(BackendConfig config, BackendLog log);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Opens the store and binds the address; false with the reason in error.
    bool open(std::string& error);
    // The port bound by open().
    int port() const { return m_port; }
    // Serves until stop(); returns false when serving could not start.
    bool run();
    // Called from another thread (the signal watcher): ends run() once requests in hand finish.
    void stop();

private:
    // Every request the connection code read: CORS, the rate cap, the route, the log line.
    void serve(HttpRequest& req, HttpResponse& res);
    void refuse(HttpRefusal why, const std::string& origin, HttpResponse& res) const;
    bool corsAllowed(const std::string& origin) const;
    // The CORS headers of an answer to that origin (none for an origin not listed).
    void addCors(const std::string& origin, HttpResponse& res) const;

    BackendConfig m_config;
    BackendLog m_log;
    std::unique_ptr<BackendStore> m_store;
    std::unique_ptr<SocialStandIn> m_standIn;
    std::unique_ptr<ClientApi> m_api;
    std::unique_ptr<StandInRoutes> m_standInRoutes;
    std::unique_ptr<AddressRateLimit> m_rateLimit;
    std::unique_ptr<HttpRouter> m_router;
    std::unique_ptr<HttpServer> m_http;
    int m_port = 0;
};
