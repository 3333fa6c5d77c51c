#pragma once
#include <functional>

#include "platform/web/CurlWebClient.h"

// Waiting for tests that talk to a loopback server: poll until a condition holds, letting
// the client sleep on its sockets in between, and give up after a generous number of
// rounds so that a broken client fails the test instead of hanging it.
namespace webwait {

constexpr int kMaxRounds = 4000;
constexpr int kRoundMs = 5;

// Polls the client until done() holds; false when it never did.
inline bool pollUntil(CurlWebClient& web, const std::function<bool()>& done, int maxRounds = kMaxRounds)
{
    for (int i = 0; i < maxRounds; ++i) {
        if (done()) return true;
        web.poll();
        web.waitForActivity(kRoundMs);
    }
    return done();
}

}  // namespace webwait
