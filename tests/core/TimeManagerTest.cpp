/*
 * Runs the turn timer in a small scene holding just two bars, the timer and a component that calls
 * it on each frame. The timer counts down only when its operations are called, so a test sets the
 * ticker's function and lets simulated time pass. Offline, one phone counts both sides. Online,
 * each phone counts its own turn on the first bar, writes the count to the shared record, and
 * shows the other phone's count from that record on the second bar.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/MatchTestSupport.h"
#include "common/SoundManager.h"

namespace {

// Calls one of the timer's operations on every frame, as a match controller does.
class Ticker : public Component {
public:
    std::function<void()> tick;
    void update() override
    {
        // Each scene load makes a new Ticker with an empty function, and calling an empty
        // std::function throws.
        if (tick) tick();
    }
};

struct TurnTimer : ::testing::Test {
    HeadlessHost host{1, false};
    TimeManager* timer = nullptr;
    Ticker* ticker = nullptr;
    Image* bar1 = nullptr;
    Image* bar2 = nullptr;

    Tavo_Array& tavo = host.world.records.offline;
    Tavo_Array_Multiplayer& online = host.world.records.online;
    Constant& constant = host.world.constant;

    void SetUp() override
    {
        // The builder runs on every load and points the members at the new objects. Pointers,
        // pictures and a tick set before a reload belong to the old scene, so tests set them after
        // loading.
        host.engine.registerScene("Timer", [this](Scene& s) {
            bar1 = &s.ui().root().add<Image>("Bar1");
            bar2 = &s.ui().root().add<Image>("Bar2");
            timer = &s.add<TimeManager>(host.world.records, host.world.sound);
            timer->Fillbar_Player1 = bar1;
            timer->Fillbar_Player2 = bar2;
            ticker = &s.add<Ticker>();
        });
        ASSERT_TRUE(host.engine.loadSceneNow("Timer"));
    }
};

}  // namespace

TEST_F(TurnTimer, StartingAMatchClearsTheFlagsAndSilencesTheSearch)
{
    constant.Sound = true;
    SoundManager::instance->ClickOnSerching();
    // Set after the scene has loaded but before its first frame, so the check shows that the first
    // frame does the clearing.
    timer->isTimeOver = timer->isIWin = true;
    host.frames(1);
    EXPECT_FALSE(timer->isTimeOver);
    EXPECT_FALSE(timer->isIWin);
    EXPECT_EQ(host.audio.stopCount("sfx/searching"), 1);
}

TEST_F(TurnTimer, OfflineEachSideCountsOnlyInItsOwnTurnAndRunsDryAfterTheTurnLength)
{
    timer->loadingTime = 10;
    // Both operations run on each frame whoever's turn it is; each has to find out for itself
    // whether its side is counting.
    ticker->tick = [this] {
        timer->setTimerMaster_Offline();
        timer->setTimeOwner_Offline();
    };
    host.seconds(9.9);
    EXPECT_FALSE(timer->isTimeOver);
    host.seconds(0.2);
    EXPECT_TRUE(timer->isTimeOver);
    EXPECT_FALSE(timer->isIWin);
    EXPECT_EQ(bar1->fillAmount(), 0.f);

    // Cleared by hand, so the expiry checked below can only come from player2's turn.
    timer->isTimeOver = false;
    tavo.mTurn = PlayerTurn::player2;
    host.frames(1);
    EXPECT_EQ(bar1->fillAmount(), 1.f);
    host.seconds(10.1);
    EXPECT_TRUE(timer->isTimeOver);
    EXPECT_TRUE(timer->isIWin);
}

TEST_F(TurnTimer, OnlineTheRoomMasterCountsItsTurnAndMirrorsTheOtherPhone)
{
    timer->isRoomMaster = true;
    ticker->tick = [this] {
        timer->setTimerMaster();
        timer->setTimeOwner();  // does nothing on the room master
    };
    host.seconds(15);
    // 15 seconds take a quarter of the bar, since a turn lasts 60 seconds unless a test sets
    // loadingTime.
    EXPECT_NEAR(bar1->fillAmount(), 0.75f, 0.01f);
    EXPECT_EQ(online.time_player1, bar1->fillAmount());
    EXPECT_EQ(bar2->fillAmount(), 1.f);

    online.mTurn = PlayerTurn::player2;
    // The one field time_player1 carries the count of whichever side is playing; in player2's turn
    // it is what the other phone sent.
    online.time_player1 = 0.37f;
    host.frames(1);
    EXPECT_EQ(bar2->fillAmount(), 0.37f);
    EXPECT_EQ(bar1->fillAmount(), 1.f);
    online.time_player1 = 0.31f;
    host.seconds(5);
    EXPECT_EQ(bar2->fillAmount(), 0.31f) << "the other phone's count is shown as it arrives, not counted here";
    EXPECT_FALSE(timer->isTimeOver);
}

TEST_F(TurnTimer, OnlineTheOtherPhoneCountsPlayer2sTurnAndTellsWhenItRunsDry)
{
    timer->isRoomMaster = false;
    timer->loadingTime = 2;
    ticker->tick = [this] {
        timer->setTimerMaster();  // does nothing on the other phone
        timer->setTimeOwner();
    };
    online.time_player1 = 0.6f;
    host.frames(1);
    EXPECT_EQ(bar2->fillAmount(), 0.6f) << "the room master's turn: its count shows on the second bar";
    EXPECT_EQ(bar1->fillAmount(), 1.f);

    // Player2 is this phone's own side here, so the count moves to the first bar and into the
    // record.
    online.mTurn = PlayerTurn::player2;
    host.seconds(1);
    EXPECT_NEAR(bar1->fillAmount(), 0.5f, 0.02f);
    EXPECT_EQ(online.time_player1, bar1->fillAmount());
    EXPECT_EQ(online.sendAscliData, 0);
    host.seconds(1.1);
    EXPECT_TRUE(timer->isTimeOver);
    EXPECT_FALSE(timer->isIWin);
    // The value goes from 0 to 3 only once the turn has run dry; halfway through it was still 0.
    EXPECT_EQ(online.sendAscliData, 3);
    EXPECT_EQ(online.time_player1, 0.f);
}

TEST_F(TurnTimer, ResetFillsBothBars)
{
    bar1->setFillAmount(0.2f);
    bar2->setFillAmount(0.7f);
    timer->Reset();
    EXPECT_EQ(bar1->fillAmount(), 1.f);
    EXPECT_EQ(bar2->fillAmount(), 1.f);
}

// The last ten seconds of a turn: the bar turns to the warning picture and the player's own
// bar ticks once a second where sound is on; the other side's bar only changes colour.
TEST_F(TurnTimer, TheLastTenSecondsWarnInColourAndTheOwnBarTicks)
{
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        ASSERT_TRUE(host.engine.loadSceneNow("Timer"));
        const PicturePtr blue = Assets::solid(8, 2, 0x2d7ff9ff), coral = Assets::solid(8, 2, 0xff6b4aff);
        const PicturePtr warning = Assets::solid(8, 2, 0xd6143aff);
        bar1->setPicture(blue);
        bar2->setPicture(coral);
        timer->warningPicture = warning;
        // With 20 seconds the warning starts at the halfway point: 9.9 seconds in, 10.1 are left
        // and nothing changes; 0.2 later, 9.9 are left.
        timer->loadingTime = 20;
        constant.Sound = sound;
        tavo.mTurn = PlayerTurn::player1;
        ticker->tick = [this] {
            if (tavo.mTurn == PlayerTurn::player1) timer->setTimerMaster_Offline();
            else timer->setTimeOwner_Offline();
        };
        // The host counts plays over the whole test, so the first pass's ticks have to be
        // subtracted in the second.
        const int ticksBefore = host.audio.playCount("sfx/timer_tick");
        auto ticks = [&] { return host.audio.playCount("sfx/timer_tick") - ticksBefore; };
        host.seconds(9.9);
        EXPECT_EQ(bar1->picture(), blue);
        EXPECT_EQ(ticks(), 0);
        host.seconds(0.2);
        EXPECT_EQ(bar1->picture(), warning) << "10 s left";
        EXPECT_EQ(bar2->picture(), coral);
        EXPECT_EQ(ticks(), sound ? 1 : 0);
        host.seconds(5);
        // 15.1 seconds in, 4.9 are left: ticks fell at 10, 9, 8, 7, 6 and 5 seconds left, which
        // makes six.
        EXPECT_EQ(ticks(), sound ? 6 : 0) << "one tick a second";

        tavo.mTurn = PlayerTurn::player2;
        host.frames(1);
        EXPECT_EQ(bar1->picture(), blue) << "a full bar again";
        host.seconds(10.5);
        EXPECT_EQ(bar2->picture(), warning);
        EXPECT_EQ(ticks(), sound ? 6 : 0) << "the other side's time does not tick";
        EXPECT_FALSE(timer->isTimeOver);
    }
}
