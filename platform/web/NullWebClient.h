#pragma once
#include <memory>
#include <vector>

#include "platform/web/WebClient.h"

// A web client for builds and hosts without network access: every request fails, on the
// next poll, with a clear error, so screens take their offline paths.
class NullWebClient : public WebClient {
public:
    WebRequest get(const std::string& url, const Lifetime& owner, Callback done,
                   const WebRequestOptions& options = {}) override;
    WebRequest send(const WebMessage& message, const Lifetime& owner, Callback done,
                    const WebRequestOptions& options = {}) override;
    void poll() override;
    std::size_t pendingCount() const override;

private:
    struct Waiting {
        std::shared_ptr<WebRequest::State> state;
        WebResponse response;
    };
    std::vector<Waiting> m_waiting;
};
