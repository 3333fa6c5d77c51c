/*
 * Drives a match on the headless screen and checks the two time bars, pausing and the ways a match
 * can end. Time moves as host.seconds() and host.frames() step the engine, so a check can stand a
 * few frames to either side of its moment. An ending shows in the change to the GameOver scene,
 * the values written under Version and LeaveRoom, one advert request and one game_over sound. Some
 * tests set the turn, the scores or the timer's flags by hand to reach a situation quickly.
 */
#include <gtest/gtest.h>

#include "core/MatchTestSupport.h"

namespace {

// At 60 frames a second 2.9 s is 174 frames and 0.2 s is 12; adding 0.5 rounds to the nearest
// frame.
int frames(double s)
{
    return static_cast<int>(s * 60 + 0.5);
}

// Every box but (4, 4) taken, every line drawn but that box's right side.
void oneBoxLeft(Tavo_Array& tavo)
{
    for (auto& row : tavo.Box)
        for (auto& v : row) v = 1;
    for (auto& row : tavo.LineV)
        for (auto& v : row) v = 2;
    for (auto& row : tavo.LineH)
        for (auto& v : row) v = 2;
    tavo.Box[4][4] = 0;
    // Vertical line (4,5) lies on the border, so drawing it closes box (4,4) and no other.
    tavo.LineV[4][5] = 0;
}

}  // namespace

TEST_F(MatchScreen, ThePlayersBarRunsDryAfterSixtySecondsAndTheMatchEndsAsAForfeit)
{
    start();
    host.seconds(30);
    EXPECT_NEAR(bar1(), 0.5f, 0.01f);
    EXPECT_EQ(bar2(), 1.f);
    host.seconds(29.5);
    EXPECT_EQ(host.sceneName(), "SampleScene");
    EXPECT_FALSE(timer().isTimeOver);
    // At 59.5 s half a second is left on the bar. These ten points are there to be lost: the
    // result screen must show 0.
    tavo.score1 = 10;
    host.seconds(1);
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(host.settings.lastIntWritten("Version"), 2);
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 1);
    EXPECT_EQ(host.ads.requests(), 1);
    EXPECT_EQ(plays("sfx/game_over"), 1);
    EXPECT_EQ(text("YourScore"), "0");
}

TEST_F(MatchScreen, NeitherBarMovesWhileALineIsDrawnAndAnExtraTurnGoesOnWithTheTimeLeft)
{
    start();
    specialsOutOfTheWay();
    drawSidesExcept(tavo, 0, 0, {"top"});
    host.seconds(6);
    const float before = bar1();
    ASSERT_TRUE(host.tap("LineH_0_0"));
    host.frames(frames(2.9));
    EXPECT_EQ(bar1(), before);
    EXPECT_EQ(bar2(), 1.f);
    host.frames(frames(0.2));
    ASSERT_EQ(tavo.mTurn, PlayerTurn::player1);
    host.seconds(1);
    // Nothing refilled the bar for the extra turn: it goes on from where it stood.
    EXPECT_LT(bar1(), before);
    // A second costs 1/60 of the bar. The bar has run for about 1.1 s since the turn was decided,
    // so a limit of 2/60 leaves room for that.
    EXPECT_GT(bar1(), before - 2.0f / 60);
}

TEST_F(MatchScreen, EachSidesBarRefillsOnTheFirstFrameOfTheOthersTurn)
{
    start();
    host.seconds(5);
    EXPECT_NEAR(bar1(), 1 - 5.f / 60, 0.01f);
    tavo.mTurn = PlayerTurn::player2;
    host.frames(1);
    EXPECT_EQ(bar1(), 1.f);
    EXPECT_LT(bar2(), 1.f);
    host.seconds(4);
    EXPECT_NEAR(bar2(), 1 - 4.f / 60, 0.01f);
    tavo.mTurn = PlayerTurn::player1;
    host.frames(1);
    EXPECT_EQ(bar2(), 1.f);
}

TEST_F(MatchScreen, PauseFreezesBothBarsTheLineBeingDrawnAndTheComputer)
{
    start();
    specialsOutOfTheWay();
    host.seconds(1.5);

    // Paused while the player thinks: the bar that was emptying stands still.
    ASSERT_TRUE(host.tap("Pause"));
    EXPECT_TRUE(host.find("PauseScreen")->active());
    float bar = bar1();
    double gameTime = host.engine.time().time;
    host.seconds(30);
    // host.seconds() keeps stepping frames during the pause while game time stands still, so the
    // values can be compared exactly.
    EXPECT_EQ(host.engine.time().time, gameTime);
    EXPECT_EQ(bar1(), bar);
    Vec2 where;
    EXPECT_NE(host.engine.scene().ui().tapTarget("LineH_3_3", where), "") << "the board takes no taps while paused";
    ASSERT_TRUE(host.tap("Resume"));
    EXPECT_FALSE(host.find("PauseScreen")->active());
    host.seconds(0.5);
    EXPECT_LT(bar1(), bar);

    // Paused while a line is being drawn: its sequence waits with the clock.
    ASSERT_TRUE(host.tap("LineH_2_2"));
    host.seconds(0.5);
    // Counted before the pause for the check below. 60 s of pause are 3600 frames, so even one new
    // task a frame would go far beyond the two allowed.
    const std::size_t waiting = host.engine.scene().scheduler().liveCount();
    ASSERT_TRUE(host.tap("Pause"));
    bar = bar1();
    host.seconds(60);
    EXPECT_EQ(bar1(), bar);
    EXPECT_EQ(bar2(), 1.f);
    EXPECT_EQ(image("LineImgH_2_2").picture()->name, "match/line_h_free");
    EXPECT_TRUE(tavo.isClick);
    // A long pause must not pile up the computer's decision ticks.
    EXPECT_LE(host.engine.scene().scheduler().liveCount(), waiting + 2);

    ASSERT_TRUE(host.tap("Resume"));
    // 0.5 s before the pause and 0.6 s after it make 1.1 s, just past the change of picture at 1
    // s. Another 2.1 s make 3.2 s, past the turn decision at 3 s.
    host.seconds(0.6);
    EXPECT_EQ(image("LineImgH_2_2").picture()->name, "match/line_h_p1");
    host.seconds(2.1);
    EXPECT_EQ(tavo.mTurn, PlayerTurn::player2);
    // The computer's first decision is due 10 s of game time after the start, pauses excluded.
    const int lines = drawnLines(tavo);
    while (host.engine.time().time < 9.9) host.frames(1);
    // The loop began at about 5.2 s of game time, although 90 s were spent paused. Had the pauses
    // counted, the computer would have drawn long before this.
    EXPECT_EQ(drawnLines(tavo), lines);
    host.seconds(0.2);
    EXPECT_EQ(drawnLines(tavo), lines + 1);
}

TEST_F(MatchScreen, LeavingFromThePauseScreenRestoresTheClockAndForfeitsThePoints)
{
    start();
    tavo.score1 = 10;
    tavo.score2 = 3;
    ASSERT_TRUE(host.tap("Pause"));
    ASSERT_TRUE(host.tap("Leave"));
    // A pause stops game time, so leaving must set the scale back, or the next scene would begin
    // with its clock stopped.
    EXPECT_EQ(host.engine.time().timeScale, 1.f);
    EXPECT_EQ(host.sceneName(), "GameOver");
    host.frames(1);
    EXPECT_EQ(host.settings.lastIntWritten("Version"), 2);
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 1);
    EXPECT_EQ(host.ads.requests(), 1);
    EXPECT_EQ(plays("sfx/game_over"), 1);
    EXPECT_EQ(text("YourScore"), "0");
    EXPECT_EQ(text("OppScore"), "3");
    EXPECT_TRUE(host.find("LoseBanner")->active());
}

TEST_F(MatchScreen, TheOtherWayOutTakesThePointsOfTheSideWhoseTimerRanDry)
{
    struct Case {
        bool computersTimeRanOut;
        int score1, score2;
    };
    // The side whose time ran out loses its points: with true the computer's 5 become 0 and the
    // player keeps 7, with false the 7 become 0 and the 5 stay.
    for (Case k : {Case{true, 7, 0}, Case{false, 0, 5}}) {
        host.world.records = MatchRecords{};
        start();
        tavo.score1 = 7;
        tavo.score2 = 5;
        timer().isIWin = k.computersTimeRanOut;
        game().LeaveRoomOver();
        EXPECT_EQ(tavo.score1, k.score1);
        EXPECT_EQ(tavo.score2, k.score2);
        EXPECT_EQ(host.settings.lastIntWritten("Version"), 2);
        EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 0);
        host.frames(1);
        EXPECT_EQ(host.sceneName(), "GameOver");
    }
}

TEST_F(MatchScreen, ThePlayersTwentyFifthBoxEndsTheMatchThreeSecondsLaterWithTheFinalScores)
{
    start();
    oneBoxLeft(tavo);
    tavo.score1 = 14;
    tavo.score2 = 10;
    ASSERT_TRUE(host.tap("LineV_4_5"));
    // The end is settled in the tap's frame, but the scene changes 3 s later. That leaves time for
    // the last box to score at 0.8 s: 14 + 1 = 15.
    EXPECT_TRUE(game().isGoingOver);
    host.frames(frames(2.9));
    EXPECT_EQ(host.sceneName(), "SampleScene");
    EXPECT_FALSE(host.settings.wasWritten("Version"));
    host.frames(frames(0.2));
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(host.settings.lastIntWritten("Version"), 2);
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 0);
    EXPECT_EQ(host.ads.requests(), 1);
    EXPECT_EQ(plays("sfx/game_over"), 1);
    EXPECT_EQ(text("YourScore"), "15");
    EXPECT_EQ(text("OppScore"), "10");
    EXPECT_TRUE(host.find("WinBanner")->active());
}

TEST_F(MatchScreen, TheComputersTwentyFifthBoxEndsTheMatchOnceWhileItsClockRunsOn)
{
    start();
    oneBoxLeft(tavo);
    tavo.mTurn = PlayerTurn::player2;
    while (tavo.LineV[4][5] == 0 && host.engine.time().time < 12) host.frames(1);
    // The loop gives up at 12 s, beyond the computer's first decision at 10 s, so a computer that
    // never moves fails here instead of hanging the test.
    ASSERT_EQ(tavo.LineV[4][5], 2) << "the computer took the last box";
    EXPECT_TRUE(computer().isGoingOver);
    const float bar = bar2();
    host.frames(frames(2.9));
    EXPECT_EQ(host.sceneName(), "SampleScene");
    // A line of the player's holds both bars still, but here the computer's bar keeps falling
    // during the three seconds.
    EXPECT_LT(bar2(), bar);
    EXPECT_EQ(tavo.score2, 1);
    host.frames(frames(0.2));
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 0);
    EXPECT_EQ(host.ads.requests(), 1);
    EXPECT_EQ(plays("sfx/game_over"), 1);
    // The next 5 s would show a second scene load from anything still waiting to end the match.
    std::size_t loads = host.engine.sceneHistory().size();
    host.seconds(5);
    EXPECT_EQ(host.engine.sceneHistory().size(), loads);
}

TEST_F(MatchScreen, ADryTimerWhileTheComputersLastBoxIsScoringEndsTheMatchOnlyOnce)
{
    start();
    oneBoxLeft(tavo);
    tavo.mTurn = PlayerTurn::player2;
    while (tavo.LineV[4][5] == 0 && host.engine.time().time < 12) host.frames(1);
    ASSERT_TRUE(computer().isGoingOver);
    // The player's clock runs dry in the very frame in which the computer's three seconds
    // after its last box are over: both ways to the result screen meet.
    const double due = host.engine.time().time + 3.0;
    while (host.engine.time().time + HeadlessHost::kFrame < due - 1e-6) host.frames(1);
    ASSERT_EQ(host.sceneName(), "SampleScene");
    // The loop stopped one frame short of due, with 1e-6 to absorb rounding in the summed frame
    // times. Raising the flag now makes both endings fall in the next frame.
    timer().isTimeOver = true;
    host.frames(1);
    ASSERT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 1) << "the leave came first and stands";
    host.seconds(5);
    EXPECT_EQ(host.ads.requests(), 1) << "one ending, one advert";
    EXPECT_EQ(plays("sfx/game_over"), 1);
    EXPECT_EQ(std::count(host.engine.sceneHistory().begin(), host.engine.sceneHistory().end(), "GameOver"), 1);
}
