#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/multiplayer/TouchHandler_Multiplayer.h"
#include "platform/ui/Text.h"
#include "support/OnlinePhones.h"

namespace {

// The game, room master, reaches tavo-rooms through a relay that the test cuts; the other
// phone is played by hand directly.
class MatchRejoin : public OnlinePhones {
protected:
    void SetUp() override { enter(true, true); }

    bool waiting() { return host.find("Waiting") && host.find("Waiting")->activeInHierarchy(); }
    // How many of the game's updates the other phone read with this event code.
    int gameSentCount(std::int32_t code) const
    {
        int n = 0;
        for (const auto& u : other->hand.received)
            n += u.size() > 4 && std::holds_alternative<std::int32_t>(u[4]) && std::get<std::int32_t>(u[4]) == code;
        return n;
    }
    int inactiveSeen() const
    {
        const CurrentRoom& room = other->rooms.currentRoom();
        return room.seatCount() - room.playerCount();
    }
};

TEST_F(MatchRejoin, ADroppedConnectionRejoinsAndTheMatchGoesOnWithScoresAndTurnIntact)
{
    // The other phone's turn: its line takes nothing, and it hands the turn over while this
    // phone's connection is down.
    online().mTurn = PlayerTurn::player2;
    sendFor(handUpdate("1,0,0,1", 0, 3), 30);
    ASSERT_EQ(online().LineH[0][0], 2);
    ASSERT_EQ(online().score2, 3);

    relay->setOffline(true);
    relay->cut();
    ASSERT_TRUE(runUntil([&] { return waiting() && inactiveSeen() == 1; }));
    EXPECT_TRUE(handler->reConnect);
    EXPECT_TRUE(game.rooms.isRejoining());
    EXPECT_EQ(other->rooms.currentRoom().playerCount(), 1);
    ASSERT_NE(host.findAs<Text>("WaitingText"), nullptr);
    EXPECT_EQ(host.findAs<Text>("WaitingText")->text, "Connection lost. Reconnecting...");
    // Out of the room this phone does not know its role: no tap takes the opponent's turn.
    auto* touch = host.engine.scene().findComponent<TouchHandler_Multiplayer>();
    ASSERT_NE(touch, nullptr);
    touch->LineH("0,4");
    EXPECT_EQ(online().LineH[0][4], 0);
    EXPECT_FALSE(online().drawLineH);

    // Exactly one update with code 4, then zeros, all while this phone is away.
    other->hand.next = handUpdate("null", 4, 3);
    const int writes = other->hand.writes;
    ASSERT_TRUE(runUntil([&] { return other->hand.writes > writes; }));
    other->hand.next = handUpdate("null", 0, 3);
    run(20);
    EXPECT_EQ(online().mTurn, PlayerTurn::player2);
    EXPECT_EQ(host.sceneName(), "Multiplayer");

    relay->setOffline(false);
    ASSERT_TRUE(runUntil([&] { return !waiting() && online().mTurn == PlayerTurn::player1; }));
    EXPECT_FALSE(handler->reConnect);
    EXPECT_TRUE(game.events.has("rejoined"));
    ASSERT_TRUE(runUntil([&] { return inactiveSeen() == 0 && other->rooms.currentRoom().playerCount() == 2; }));
    run(20);
    EXPECT_EQ(online().mTurn, PlayerTurn::player1);  // flipped once, not twice
    EXPECT_EQ(online().score2, 3);

    // This phone's own turn: a line that takes nothing, and the connection cut during its
    // drawing; the hand-over still reaches the other phone once.
    ASSERT_TRUE(host.tap("LineH_5_0"));
    EXPECT_EQ(online().LineH[5][0], 2);
    run(30);
    relay->cut();
    ASSERT_TRUE(runUntil([&] { return gameSentCount(4) == 1 && !waiting(); }, 900));
    EXPECT_EQ(online().mTurn, PlayerTurn::player2);
    run(60);
    EXPECT_EQ(gameSentCount(4), 1);
    // The other phone saw the line once, and the scores stand.
    bool sawLine = false;
    for (const auto& u : other->hand.received)
        sawLine |= u.size() > 3 && std::get<std::string>(u[3]) == "1,5,0,1";
    EXPECT_TRUE(sawLine);
    EXPECT_EQ(online().score1, 0);
    EXPECT_EQ(online().score2, 3);
    EXPECT_EQ(host.sceneName(), "Multiplayer");
}

TEST_F(MatchRejoin, WhenThePhoneCannotGetBackWithinTheWaitTheMatchEndsAsALeave)
{
    sendFor(handUpdate("null", 0, 2), 10);
    relay->setOffline(true);
    relay->cut();
    ASSERT_TRUE(runUntil([&] { return waiting(); }));
    // The wait counts game time: 20 s of frames.
    run(60 * 19);
    EXPECT_EQ(host.sceneName(), "Multiplayer");
    EXPECT_TRUE(waiting());
    ASSERT_TRUE(runUntil([&] { return host.sceneName() == "GameOver"; }, 120));
    EXPECT_EQ(host.settings.lastIntWritten("Version"), 1);
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 1);
    host.frames(1);
    EXPECT_EQ(host.findAs<Text>("EndReason")->text, "The connection to the match was lost.");
    EXPECT_FALSE(game.rooms.isRejoining());
}

}  // namespace
