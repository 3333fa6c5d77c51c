#pragma once
#include <functional>
#include <memory>

#include "platform/web/WebResponse.h"

// The caller's handle on a web request in flight: it can be cancelled, and tells whether
// an answer is still to come. Copies share the request; it is harmless once the request
// has ended or its client is gone.
class WebRequest {
public:
    // What the client and the handles share about one request.
    struct State {
        std::function<void(const WebResponse&)> callback;
        std::weak_ptr<void> owner;
        bool cancelled = false;
        bool delivered = false;
    };

    WebRequest() = default;
    explicit WebRequest(std::weak_ptr<State> state) : m_state(std::move(state)) {}

    // Called by the caller when it no longer wants the answer: the callback is released at
    // once and will never run; the transfer is dropped on the client's next poll.
    void cancel()
    {
        if (auto s = m_state.lock()) {
            s->cancelled = true;
            s->callback = nullptr;
        }
    }
    // Called by the caller to ask whether the answer is still to come.
    bool pending() const
    {
        auto s = m_state.lock();
        return s && !s->cancelled && !s->delivered && !s->owner.expired();
    }

private:
    std::weak_ptr<State> m_state;
};
