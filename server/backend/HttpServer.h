#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/backend/HttpMessage.h"

// How the back-end's connections are held: every socket waits on one event loop (an idle or
// slow client costs memory, never a thread), requests run on the loop's threads.
struct HttpServerSettings {
    std::string host = "127.0.0.1";
    int port = 0;
    // Both set: https only, TLS 1.2 with forward-secret AEAD suites, or TLS 1.3.
    std::string tlsCertFile;
    std::string tlsKeyFile;
    int threads = 4;
    std::size_t maxBodyBytes = 64 * 1024;
    // A request's head must arrive within this, counted from the end of the last answer (or
    // from the connection's start): idle and slow sockets are closed after it.
    std::chrono::milliseconds headTimeout{10000};
    // The body (and the TLS handshake) must arrive within this once the head is in.
    std::chrono::milliseconds bodyTimeout{10000};
    // 0 is no cap.
    int maxConnections = 20000;
    int maxConnectionsPerAddress = 256;
    int maxInFlightPerAddress = 4;
    int backlog = 4096;
};

// Why the connection code answers a request itself, without the handler.
enum class HttpRefusal {
    BadRequest,        // 400: not HTTP this server reads
    BodyTooLarge,      // 413: the body (declared or chunked) passes the cap
    TooManyInFlight,   // 429: the address has too many requests being served
    TooManyConnections,  // 429: the address holds too many connections
    ServerFull,        // 503: the server holds as many connections as it may
};

class HttpServer {
public:
    using Handle = std::function<void(HttpRequest&, HttpResponse&)>;
    // origin: the request's Origin header when its head was read (empty otherwise).
    using Refuse = std::function<void(HttpRefusal, const std::string& origin, HttpResponse&)>;

    HttpServer(HttpServerSettings settings, Handle handle, Refuse refuse);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Loads the certificate and binds the address; false with the reason in error.
    bool open(std::string& error);
    int port() const;
    // Serves on settings.threads threads until stop(); returns once they all ended.
    void run();
    // From any thread: no new connections; run() returns once requests in hand are answered
    // (or after a few seconds).
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
