#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/match/TimeManager.h"
#include "platform/engine/GameTime.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/OnlinePhones.h"

// How an online match ends when one side does not play it out: the player who stays wins
// whatever the scores, the one who left or ran out of time never does, and a turn that goes
// on without end (a paused or silent phone) ends as that side's time-out.
namespace {

using Ending = Tavo_Array_Multiplayer::Ending;

class FairEnding : public OnlinePhones {
protected:
    void SetUp() override { enter(true); }
    // Frames of the game as fast as they go (1/60 s each), the hand-played phone kept polling.
    void fastForward(double seconds)
    {
        const int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            host.frames(1);
            if (other) other->rooms.poll();
        }
    }
    bool oppPausedShown()
    {
        Node* n = host.find("OppPaused");
        return n && n->activeInHierarchy();
    }
};

enum class Trigger {
    opponentKilled,   // the other phone's app dies; its place is waited for 20 s
    opponentTimeOut,  // the other phone says its time ran out (code 3)
    thisPhoneLeaves,  // Pause, then "Leave match"
};

struct Case {
    const char* name;
    Trigger trigger;
    int myScore;
    int oppScore;
    Ending ending;
    bool won;
    const char* reasonLine;
};

constexpr const char* kLeft = "Your opponent left the match.";
constexpr const char* kTimedOut = "Your opponent's time ran out.";
constexpr const char* kYouLeft = "You left the match.";

class EndingsTable : public FairEnding, public ::testing::WithParamInterface<Case> {};

TEST_P(EndingsTable, TheOneWhoStaysWinsWhateverTheScore)
{
    const Case& c = GetParam();
    online().mTurn = PlayerTurn::player2;
    sendFor(handUpdate("null", 0, c.oppScore), 10);
    ASSERT_EQ(online().score2, c.oppScore);
    online().score1 = c.myScore;

    switch (c.trigger) {
    case Trigger::opponentKilled: {
        killHand();
        // The waiting card says how long the match still waits, counting down.
        ASSERT_TRUE(runUntil([&] { return host.find("Waiting")->activeInHierarchy(); }, 600));
        fastForward(5.5);
        auto* left = host.findAs<Text>("WaitingTime");
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->text, "Up to 15 s more");
        fastForward(15.5);
        break;
    }
    case Trigger::opponentTimeOut:
        sendFor(handUpdate("null", 3, c.oppScore), 10);
        break;
    case Trigger::thisPhoneLeaves:
        ASSERT_TRUE(host.tap("Pause"));
        host.frames(1);
        ASSERT_TRUE(host.tap("Leave"));
        break;
    }
    fastForward(3.5);
    ASSERT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(online().ending, c.ending);
    EXPECT_EQ(wonOnline(online()), c.won) << "scores " << online().score1 << " to " << online().score2;
    // The result screen says why.
    host.frames(1);
    auto* why = host.findAs<Text>("EndReason");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->text, c.reasonLine);
    // ...and shows the outcome the match decided.
    EXPECT_EQ(host.find("WinBanner")->activeInHierarchy(), c.won);
    EXPECT_EQ(host.find("LoseBanner")->activeInHierarchy(), !c.won);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingsTable,
    ::testing::Values(Case{"KilledAtZeroAgainstThree", Trigger::opponentKilled, 0, 3, Ending::opponentLeft, true, kLeft},
                      Case{"KilledAtMinusOneAgainstZero", Trigger::opponentKilled, -1, 0, Ending::opponentLeft, true, kLeft},
                      Case{"KilledAtMinusTwoAgainstMinusOne", Trigger::opponentKilled, -2, -1, Ending::opponentLeft,
                           true, kLeft},
                      Case{"TimeOutAtZeroAgainstZero", Trigger::opponentTimeOut, 0, 0, Ending::opponentTimedOut, true, kTimedOut},
                      Case{"TimeOutAtMinusOneAgainstFive", Trigger::opponentTimeOut, -1, 5, Ending::opponentTimedOut,
                           true, kTimedOut},
                      // The leaver forfeits: even against a negative score it loses.
                      Case{"LeaveAtZeroAgainstMinusOne", Trigger::thisPhoneLeaves, 0, -1, Ending::youLeft, false, kYouLeft},
                      Case{"LeaveAtSixAgainstTwo", Trigger::thisPhoneLeaves, 6, 2, Ending::youLeft, false, kYouLeft}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(OnlineResult, AFullBoardIsDecidedByTheScoresAndATieIsALoss)
{
    Tavo_Array_Multiplayer r;
    r.ending = Ending::boardFull;
    const struct {
        int mine, theirs;
        bool won;
    } cases[] = {{13, 12, true}, {12, 13, false}, {0, 0, false}, {-1, -2, true}};
    for (const auto& c : cases) {
        r.score1 = c.mine;
        r.score2 = c.theirs;
        EXPECT_EQ(wonOnline(r), c.won) << c.mine << " to " << c.theirs;
    }
    // Running out of time loses even with the higher score.
    r.ending = Ending::timeRanOut;
    r.score1 = 0;
    r.score2 = -3;
    EXPECT_FALSE(wonOnline(r));
}

// The opponent pauses in its own turn and stays paused: its updates keep coming, saying so,
// with its bar standing at half. This phone shows "Opponent paused" at once, runs the
// opponent's bar by its own count, and after the turn plus the wait (60 s + 20 s) ends the
// match as the opponent's time-out.
TEST_F(FairEnding, AnOpponentPausedInItsTurnIsShownAndTimesOutAfterTheTurnAndTheWait)
{
    online().mTurn = PlayerTurn::player2;
    other->hand.next = handUpdate("null", 0, 2, true);
    ASSERT_TRUE(runUntil([&] { return oppPausedShown(); }, 60));
    EXPECT_EQ(host.findAs<Text>("OppPaused")->text, "Opponent paused");

    fastForward(30);
    Image* bar = host.findAs<Image>("Fillbar_Player2");
    ASSERT_NE(bar, nullptr);
    // The opponent says half its bar is left; by this phone's count it is about half gone too,
    // and it goes on emptying.
    const float atThirty = bar->fillAmount();
    EXPECT_LT(atThirty, 0.5f);
    fastForward(20);
    EXPECT_LT(bar->fillAmount(), atThirty);
    EXPECT_TRUE(oppPausedShown());

    fastForward(25);  // about 75 s into the turn: the match still goes on
    EXPECT_FALSE(handler->isGoingOver);
    EXPECT_EQ(host.sceneName(), "Multiplayer");
    fastForward(6);
    EXPECT_TRUE(handler->isGoingOver);
    EXPECT_EQ(online().ending, Ending::opponentTimedOut);
    EXPECT_EQ(online().score2, 0);
    fastForward(3.5);
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_TRUE(wonOnline(online()));
}

// The other phone's special-box markers appear only with the room master's layout: none
// stands anywhere on the board in the screen's first frames.
class SecondPhoneMarkers : public OnlinePhones {
protected:
    void SetUp() override { enter(false); }
};

TEST_F(SecondPhoneMarkers, NoMarkerShowsBeforeTheLayoutArrives)
{
    for (int i = 0; i < 4; ++i) {
        Node* marker = host.find("Power_" + std::to_string(i));
        ASSERT_NE(marker, nullptr);
        EXPECT_FALSE(marker->activeInHierarchy()) << i;
    }
}

// Each phone waits on the other: the opponent keeps sending, not paused, but the turn never
// comes back (as when the stream lost a hand-over and each phone shows the other thinking).
// After the turn and the wait the room master offers its record to go on from; with no
// answer the match ends by the scores both phones share, with the reason shown, instead of
// standing still; a silent opponent still in the room ends as its time-out.
struct StallCase {
    const char* name;
    bool opponentSends;
    int myScore, oppScore;
    Ending ending;
    bool won;
};

class Stalls : public FairEnding, public ::testing::WithParamInterface<StallCase> {};

TEST_P(Stalls, AMatchWhereEachPhoneWaitsOnTheOtherEndsAfterTheTurnAndTheWait)
{
    const StallCase& c = GetParam();
    online().mTurn = PlayerTurn::player2;
    sendFor(handUpdate("null", 0, c.oppScore), 10);
    online().score1 = c.myScore;
    if (!c.opponentSends) other->hand.next.clear();  // its updates stop; it stays in the room
    // The opponent's updates come by the wall clock: frames here take a millisecond each, so
    // that a sending opponent's updates arrive every few frames of game time.
    other->rooms.setSerializationRate(60);
    const auto paced = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            host.frames(1);
            other->rooms.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    paced(75);
    EXPECT_FALSE(handler->isGoingOver);
    paced(6);
    if (c.ending == Ending::stalled) {
        // The record went out; the other phone never answers.
        EXPECT_FALSE(handler->isGoingOver);
        ASSERT_EQ(other->hand.calls.size(), 1u);
        EXPECT_EQ(other->hand.calls[0].method, "MasterRecord");
        paced(5);
    }
    ASSERT_TRUE(handler->isGoingOver);
    EXPECT_EQ(online().ending, c.ending);
    fastForward(3.5);
    ASSERT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(wonOnline(online()), c.won);
    host.frames(1);
    if (c.ending == Ending::stalled) {
        EXPECT_EQ(host.findAs<Text>("EndReason")->text, "The connection to the match was lost.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stalls,
    ::testing::Values(StallCase{"BothPlayOnAndTheHigherScoreWins", true, 3, 1, Ending::stalled, true},
                      StallCase{"BothPlayOnAndTheLowerScoreLoses", true, 1, 3, Ending::stalled, false},
                      StallCase{"ASilentOpponentTimesOut", false, 0, 2, Ending::opponentTimedOut, true}),
    [](const ::testing::TestParamInfo<StallCase>& i) { return std::string(i.param.name); });

TEST_F(FairEnding, TheCardSaysPausedOnlyWhileTheOpponentsUpdatesSaySo)
{
    online().mTurn = PlayerTurn::player1;
    sendFor(handUpdate("null", 0, 0, false), 10);
    EXPECT_FALSE(oppPausedShown());
    other->hand.next = handUpdate("null", 0, 0, true);
    ASSERT_TRUE(runUntil([&] { return oppPausedShown(); }, 60));
    other->hand.next = handUpdate("null", 0, 0, false);
    ASSERT_TRUE(runUntil([&] { return !oppPausedShown(); }, 60));
}

// This phone pauses in its own turn: its bar stands still as written, but the turn itself is
// counted in real time, and after the turn plus the wait it ends as this phone's time-out,
// which it also tells the other phone (code 3), so both end the same way.
TEST_F(FairEnding, PausingInOnesOwnTurnHoldsNobodyHostage)
{
    online().mTurn = PlayerTurn::player1;
    ASSERT_TRUE(host.tap("Pause"));
    bool sentPaused = false;
    ASSERT_TRUE(runUntil([&] {
        for (const auto& u : other->hand.received)
            if (u.size() > 6 && std::get<std::int32_t>(u[6]) == 1) sentPaused = true;
        return sentPaused;
    }, 60));
    Image* bar = host.findAs<Image>("Fillbar_Player1");
    ASSERT_NE(bar, nullptr);
    const float before = bar->fillAmount();
    fastForward(70);
    EXPECT_EQ(bar->fillAmount(), before);
    EXPECT_FALSE(handler->isGoingOver);
    fastForward(11);
    EXPECT_TRUE(handler->isGoingOver);
    EXPECT_EQ(online().ending, Ending::timeRanOut);
    EXPECT_TRUE(runUntil([&] { return gameSent(3); }, 120));
    // The result waits for the player to come back from the pause screen.
    ASSERT_TRUE(host.tap("Resume"));
    fastForward(3.5);
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_FALSE(wonOnline(online()));
}

}  // namespace
