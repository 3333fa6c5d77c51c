#pragma once
#include <memory>
#include <vector>

#include "platform/web/WebClient.h"

class Log;

// Web requests through the browser's fetch. Answers are collected by poll() on the game
// thread, never inside get() or send(). The browser enforces its own rules on top
// (CORS, mixed content): a request it blocks fails with the browser's reason.
class BrowserWebClient : public WebClient {
public:
    explicit BrowserWebClient(Log* log) : m_log(log) {}
    ~BrowserWebClient() override;
    WebRequest get(const std::string& url, const Lifetime& owner, Callback done,
                   const WebRequestOptions& options = {}) override;
    WebRequest send(const WebMessage& message, const Lifetime& owner, Callback done,
                    const WebRequestOptions& options = {}) override;
    void poll() override;
    std::size_t pendingCount() const override;

private:
    struct Transfer {
        double id = 0;  // the page's handle, 0 when the request never started
        std::shared_ptr<WebRequest::State> state;
        WebRequestOptions options;
        WebResponse response;  // filled at once for a request refused here
    };
    Log* m_log;
    std::vector<Transfer> m_transfers;
};
