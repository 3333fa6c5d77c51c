/*
 * Checks a web client that refuses everything: a get() is answered with an error through its
 * callback at the next poll(), unless the Lifetime passed with it has ended first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/web/NullWebClient.h"

namespace {

TEST(NullWebClient, EveryRequestFailsOnTheNextPollAndOnlyForALiveOwner)
{
    NullWebClient web;
    Lifetime owner;
    auto gone = std::make_unique<Lifetime>();
    std::optional<WebResponse> answer;
    bool droppedRan = false;
    WebRequest request = web.get("https://promo.example/exit.txt?token=abc", owner,
                                 [&](const WebResponse& r) { answer = r; });
    web.get("https://promo.example/exit.txt", *gone, [&](const WebResponse&) { droppedRan = true; });
    gone.reset();
    EXPECT_FALSE(answer) << "never from inside get()";
    EXPECT_TRUE(request.pending());
    // Two requests were made, but the one whose owner is gone must stop counting even before a
    // poll.
    EXPECT_EQ(web.pendingCount(), 1u);

    web.poll();
    // Stops the test on failure, since the checks below dereference the optional.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok());
    EXPECT_NE(answer->error.find("no web access"), std::string::npos);
    EXPECT_EQ(answer->error.find("token"), std::string::npos) << "queries stay out of error texts";
    EXPECT_FALSE(droppedRan);
    EXPECT_FALSE(request.pending());
    EXPECT_EQ(web.pendingCount(), 0u);
}

}  // namespace
