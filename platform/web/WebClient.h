#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "platform/engine/Lifetime.h"
#include "platform/web/WebMessage.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebRequestOptions.h"
#include "platform/web/WebResponse.h"

// HTTP requests for texts, pictures and service calls, answered on the game thread.
//
// get() and send() return at once. The answer, success or failure, is handed to the callback from a
// later poll(), never from inside get(). A request whose owner has ended, or that was
// cancelled, is dropped: its callback never runs.
class WebClient {
public:
    using Callback = std::function<void(const WebResponse&)>;

    virtual ~WebClient() = default;
    // Called by game code to fetch an address; only http and https addresses are fetched.
    virtual WebRequest get(const std::string& url, const Lifetime& owner, Callback done,
                           const WebRequestOptions& options = {}) = 0;
    // Called by service clients for a request with a method, headers and a body. With
    // options.keepBodyOnHttpError the body of an answer from status 400 up is kept too.
    virtual WebRequest send(const WebMessage& message, const Lifetime& owner, Callback done,
                            const WebRequestOptions& options = {}) = 0;
    // Called once a frame by the engine's network step: moves transfers on, delivers answers.
    virtual void poll() = 0;
    // Called by tests and shutdown code: requests whose answer is still to be delivered.
    virtual std::size_t pendingCount() const = 0;
};
