#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/ui/Text.h"
#include "support/OnlinePhones.h"
#include "support/Polling.h"

// When both phones wait on each other past the turn and the wait (the stream lost a turn's
// hand-over), they go on from the room master's record if the other phone's lines are all
// on it, or both end the match by the scores with the reason shown. The game plays one
// phone on the headless host against a real tavo-rooms; the test plays the other by hand.
namespace {

using Ending = Tavo_Array_Multiplayer::Ending;

class MatchResync : public OnlinePhones {
protected:
    // Frames of game time with the hand-played phone's updates coming by the wall clock.
    void paced(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            host.frames(1);
            other->rooms.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool handGot(const std::string& method) const
    {
        for (const RemoteCall& c : other->hand.calls)
            if (c.method == method) return true;
        return false;
    }
    const RemoteCall* handCall(const std::string& method) const
    {
        for (const RemoteCall& c : other->hand.calls)
            if (c.method == method) return &c;
        return nullptr;
    }
};

class MasterGame : public MatchResync {
protected:
    void SetUp() override
    {
        enter(true);
        // The game's line is on the board, and both phones think it is the other's turn.
        online().LineH[2][3] = 2;
        online().score1 = 2;
        online().mTurn = PlayerTurn::player2;
        other->rooms.setSerializationRate(60);
        sendFor(handUpdate("null", 0, 1), 10);
    }
};

TEST_F(MasterGame, AtTheStallItSendsItsRecordAndGoesOnWhenTheOtherPhoneTakesIt)
{
    paced(81);
    ASSERT_FALSE(handler->isGoingOver);
    const RemoteCall* record = handCall("MasterRecord");
    ASSERT_NE(record, nullptr);
    // Its lines as bits (LineH[2][3] is bit 13 of the horizontal set), its score, the
    // other's score as it has it, and whose turn it is.
    ASSERT_EQ(record->args.size(), 5u);
    EXPECT_EQ(record->intArg(0), 1 << 13);
    EXPECT_EQ(record->intArg(1), 0);
    EXPECT_EQ(record->intArg(2), 2);
    EXPECT_EQ(record->intArg(3), 1);
    EXPECT_EQ(record->intArg(4), static_cast<int>(PlayerTurn::player2));
    ASSERT_TRUE(other->rooms.callOthers(handObject(), "Resynced", {}));
    ASSERT_TRUE(runUntil([&] { return handler->turnSeconds() < 1; }, 300));
    // The match goes on, its turn counted afresh: the waits of a missing player still hold.
    paced(20);
    EXPECT_FALSE(handler->isGoingOver);
    EXPECT_EQ(online().ending, Ending::none);
    EXPECT_EQ(online().mTurn, PlayerTurn::player2);
}

TEST_F(MasterGame, AtTheStallItEndsByTheScoresWhenTheOtherPhoneCannotTakeTheRecord)
{
    paced(81);
    ASSERT_TRUE(handGot("MasterRecord"));
    ASSERT_TRUE(other->rooms.callOthers(handObject(), "NoResync", {}));
    ASSERT_TRUE(runUntil([&] { return handler->isGoingOver; }, 300));
    EXPECT_EQ(online().ending, Ending::stalled);
    run(240);
    ASSERT_EQ(host.sceneName(), "GameOver");
    EXPECT_TRUE(wonOnline(online()));  // 2 against 1
    host.frames(1);
    EXPECT_EQ(host.findAs<Text>("EndReason")->text, "The connection to the match was lost.");
}

// The game is the other phone and waits on the master; the master's record arrives.
struct RecordCase {
    const char* name;
    bool ownLineMissingThere;  // a line of the game's never reached the master
};

class SecondGame : public MatchResync, public ::testing::WithParamInterface<RecordCase> {
protected:
    void SetUp() override
    {
        enter(false);
        online().LineV[1][1] = 2;  // the game's own line, on both boards unless the case says not
        online().score1 = 1;
        online().mTurn = PlayerTurn::player1;  // the master's turn, as the game sees it
        sendFor(handUpdateWithBoxes("null", std::vector<std::int32_t>(25, 0), 0, 4), 10);  // the master has 4
    }
};

TEST_P(SecondGame, TakesTheMastersRecordOnlyIfItHoldsEveryLineOfItsOwn)
{
    // The master has the game's line (unless not) and one of its own the game never saw:
    // LineH[0][0] (horizontal bit 0). LineV[1][1] is vertical bit 1 * 6 + 1 = 7.
    const std::int32_t vertical = GetParam().ownLineMissingThere ? 0 : 1 << 7;
    ASSERT_TRUE(other->rooms.callOthers(handObject(), "MasterRecord",
                                        {std::int32_t{1}, vertical, std::int32_t{4}, std::int32_t{1},
                                         static_cast<std::int32_t>(PlayerTurn::player2)}));
    if (GetParam().ownLineMissingThere) {
        ASSERT_TRUE(runUntil([&] { return handGot("NoResync"); }, 300));
        EXPECT_TRUE(handler->isGoingOver);
        EXPECT_EQ(online().ending, Ending::stalled);
        EXPECT_EQ(online().LineH[0][0], 0);
        run(240);
        ASSERT_EQ(host.sceneName(), "GameOver");
        EXPECT_FALSE(wonOnline(online()));  // 1 against the master's 4, as the stream told it
        return;
    }
    ASSERT_TRUE(runUntil([&] { return handGot("Resynced"); }, 300));
    // The master's line is drawn here as the opponent's, its score taken, and the turn is
    // this phone's, as the master has it.
    EXPECT_EQ(online().LineH[0][0], 2);
    EXPECT_EQ(online().LineV[1][1], 2);
    EXPECT_EQ(online().score2, 4);
    EXPECT_EQ(online().score1, 1);
    EXPECT_EQ(online().mTurn, PlayerTurn::player2);
    EXPECT_FALSE(handler->isGoingOver);
    run(120);
    EXPECT_FALSE(handler->isGoingOver);
}

class SecondGameWaits : public MatchResync {
protected:
    void SetUp() override
    {
        enter(false);
        online().score1 = 1;
        online().mTurn = PlayerTurn::player1;
        other->rooms.setSerializationRate(60);
        sendFor(handUpdateWithBoxes("null", std::vector<std::int32_t>(25, 0), 0, 4), 10);
    }
};

TEST_F(SecondGameWaits, AtTheStallItWaitsForTheMastersRecordAndEndsByTheScoresWhenNoneComes)
{
    paced(81);
    EXPECT_FALSE(handler->isGoingOver);  // the record may still come
    paced(5);
    ASSERT_TRUE(handler->isGoingOver);
    EXPECT_EQ(online().ending, Ending::stalled);
    EXPECT_FALSE(handGot("Resynced"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondGame,
                         ::testing::Values(RecordCase{"ItsLinesAreAllThere", false},
                                           RecordCase{"OneOfItsLinesNeverArrived", true}),
                         [](const ::testing::TestParamInfo<RecordCase>& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// The game's connection drops while the master sends more than the server keeps (its updates
// padded to about 1 KB): back in the room, the game has lost some of them for good, asks for
// the master's record at once and goes on from it.
class SecondGameBehindALink : public MatchResync {
protected:
    void SetUp() override { enter(false, true); }
};

TEST_F(SecondGameBehindALink, ARejoinThatLostUpdatesForGoodGoesOnFromTheMastersRecord)
{
    std::vector<StreamValue> padded = handUpdateWithBoxes("null", std::vector<std::int32_t>(25, 0), 0, 3);
    padded.emplace_back(std::string(500, 'p'));
    padded.emplace_back(std::string(500, 'q'));
    sendFor(padded, 10);
    online().mTurn = PlayerTurn::player1;  // the game waits on the master
    relay->setOffline(true);
    relay->cut();
    const int before = other->hand.writes;
    ASSERT_TRUE(pollUntil({&other->rooms}, [&] { return other->hand.writes > before + 150; }, std::chrono::seconds(10)));
    relay->setOffline(false);
    ASSERT_TRUE(runUntil([&] { return handGot("RecordPlease"); }, 1200));
    EXPECT_FALSE(handler->isGoingOver);
    ASSERT_TRUE(other->rooms.callOthers(handObject(), "MasterRecord",
                                        {std::int32_t{1 << 4}, std::int32_t{0}, std::int32_t{3}, std::int32_t{0},
                                         static_cast<std::int32_t>(PlayerTurn::player2)}));
    ASSERT_TRUE(runUntil([&] { return handGot("Resynced"); }, 300));
    EXPECT_EQ(online().LineH[0][4], 2);
    EXPECT_EQ(online().score2, 3);
    EXPECT_EQ(online().mTurn, PlayerTurn::player2);
    run(120);
    EXPECT_FALSE(handler->isGoingOver);
}

}  // namespace
