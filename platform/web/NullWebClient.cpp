/*
 * Answers requests with an error and sends nothing. get() stores a finished failure in m_waiting,
 * send() passes its address on to get(), and the next poll() hands the failure to the callback
 * unless the request was cancelled or its owner has ended.
 */
#include "platform/web/NullWebClient.h"

#include "platform/device/UrlPolicy.h"

WebRequest NullWebClient::get(const std::string& url, const Lifetime& owner, Callback done, const WebRequestOptions&)
{
    auto state = std::make_shared<WebRequest::State>();
    state->callback = std::move(done);
    state->owner = owner.watch();
    WebResponse r;
    r.url = url;
    r.error = "no web access in this build (" + urlForLog(url) + ")";
    m_waiting.push_back({state, std::move(r)});
    return WebRequest(state);
}

void NullWebClient::poll()
{
    // Taken over before the loop: a callback that makes a new request adds to the emptied
    // m_waiting, not to the list being walked, and is answered at the next poll.
    auto due = std::move(m_waiting);
    m_waiting.clear();
    for (auto& w : due) {
        if (w.state->cancelled || w.state->owner.expired() || !w.state->callback) continue;
        auto callback = std::move(w.state->callback);
        w.state->delivered = true;
        callback(w.response);
    }
}

WebRequest NullWebClient::send(const WebMessage& message, const Lifetime& owner, Callback done,
                               const WebRequestOptions& options)
{
    return get(message.url, owner, std::move(done), options);
}

std::size_t NullWebClient::pendingCount() const
{
    std::size_t n = 0;
    for (const auto& w : m_waiting)
        if (!w.state->cancelled && !w.state->owner.expired()) ++n;
    return n;
}
