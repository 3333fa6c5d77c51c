#include <gtest/gtest.h>

#include "matchmaking/random/DelayStartWaitingRoomController.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "support/HeadlessHost.h"

namespace {

// The search strip stops only on a frame whose countdown is exactly 4.0. A lone player's
// countdown stands at maxWaitTime every frame, which lets each case hold it at a value.
DelayStartWaitingRoomController* loneWaitingRoom(HeadlessHost& host)
{
    if (!host.engine.loadSceneNow("DelayStartWaitingRoomDemo")) return nullptr;
    auto* room = host.engine.scene().findComponent<DelayStartWaitingRoomController>();
    room->playerCount = 1;
    room->readyToStart = room->readyToCountDown = false;
    return room;
}
struct StripCase {
    float countdown;
    bool stops;
};

class WaitingRoomStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(WaitingRoomStrip, StopsOnlyAtExactlyFour)
{
    HeadlessHost host;
    auto* room = loneWaitingRoom(host);
    ASSERT_NE(room, nullptr);
    auto* strip = host.findAs<RawImage>("SearchStrip");
    ASSERT_NE(strip, nullptr);
    room->maxWaitTime = GetParam().countdown;
    const float offsetBefore = strip->uvRect.y;
    host.frames(3);
    EXPECT_EQ(room->timerToStartGame, GetParam().countdown);
    if (GetParam().stops) {
        EXPECT_EQ(room->speed, 0);
        EXPECT_EQ(strip->picture(), room->OppAvtar);
        EXPECT_EQ(strip->size.x, room->OppAvtar->naturalSize().x);
        // It never moves again, whatever the countdown does next.
        room->maxWaitTime = 3.5f;
        const float stopped = strip->uvRect.y;
        host.frames(3);
        EXPECT_EQ(strip->uvRect.y, stopped);
    } else {
        EXPECT_EQ(room->speed, 1);
        // Downward: the texture offset falls by speed times the frame time each frame.
        EXPECT_NEAR(strip->uvRect.y, offsetBefore - 3 * HeadlessHost::kFrame, 1e-4);
        EXPECT_NE(strip->picture(), room->OppAvtar);
    }
}

INSTANTIATE_TEST_SUITE_P(Countdowns, WaitingRoomStrip,
                         ::testing::Values(StripCase{4.0f, true}, StripCase{4.0001f, false}, StripCase{3.9999f, false},
                                           StripCase{10.0f, false}),
                         [](const ::testing::TestParamInfo<StripCase>& c) { return "Countdown" + std::to_string(static_cast<int>(c.param.countdown * 10000)); });

TEST(WaitingRoomCountdown, ShowsTheNearestWholeNumberWithTwoDigits)
{
    HeadlessHost host;
    auto* room = loneWaitingRoom(host);
    ASSERT_NE(room, nullptr);
    const std::pair<float, const char*> cases[] = {{7.2f, "07"}, {14.6f, "15"}, {0.4f, "00"}, {10, "10"}};
    for (auto [value, shown] : cases) {
        room->maxWaitTime = value;
        host.frames(1);
        EXPECT_EQ(host.findAs<Text>("Countdown")->text, shown) << value;
    }
}

}  // namespace
