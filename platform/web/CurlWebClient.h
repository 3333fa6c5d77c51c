#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/web/WebClient.h"

class Log;

// The real web client, on libcurl's multi interface: every transfer moves on inside poll()
// on the game thread, never blocking it. TLS is verified, only http and https are spoken
// (redirects included), and every request has time-outs and a body-size cap.
class CurlWebClient : public WebClient {
public:
    // How the client is set up on this platform.
    struct Config {
        // A CA bundle file; empty uses libcurl's built-in choice.
        std::string caBundle;
        // Unset: the system's proxy settings. Empty: no proxy at all (loopback tests).
        std::optional<std::string> proxy;
        std::string userAgent;
        // Requests in flight at once; more fail at once with a clear error.
        std::size_t maxRequests = 32;
    };

    explicit CurlWebClient(Log* log);
    CurlWebClient(Log* log, Config config);
    ~CurlWebClient() override;
    CurlWebClient(const CurlWebClient&) = delete;
    CurlWebClient& operator=(const CurlWebClient&) = delete;

    WebRequest get(const std::string& url, const Lifetime& owner, Callback done,
                   const WebRequestOptions& options = {}) override;
    WebRequest send(const WebMessage& message, const Lifetime& owner, Callback done,
                    const WebRequestOptions& options = {}) override;
    void poll() override;
    std::size_t pendingCount() const override;

    // Called by tests between frames: waits at most ms milliseconds for network activity,
    // so that a loop polling until an answer does not spin.
    void waitForActivity(int ms);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
