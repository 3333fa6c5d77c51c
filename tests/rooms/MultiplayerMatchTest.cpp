#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/match/ImageRow.h"
#include "core/match/KeyboardFocus.h"
#include "core/match/TimeManager.h"
#include "platform/engine/GameTime.h"
#include "platform/ui/Text.h"
#include "support/OnlinePhones.h"

namespace {

// How the room master lays out its special boxes in these tests: the bomb box first in
// reading order, then three power boxes.
std::vector<std::int32_t> layout(std::initializer_list<std::pair<int, int>> special)
{
    std::vector<std::int32_t> boxes(25, 0);
    std::int32_t value = 2;
    for (auto [r, c] : special) {
        boxes[static_cast<std::size_t>(r * 5 + c)] = value;
        value = 3;
    }
    return boxes;
}

class OnlineMatch : public OnlinePhones {
protected:
    // Frames of the game as fast as they go, the hand-played phone kept polling.
    void fastForward(double seconds)
    {
        const int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            host.frames(1);
            if (other) other->rooms.poll();
        }
    }
    bool waiting() { return host.find("Waiting") && host.find("Waiting")->activeInHierarchy(); }
};

class SecondPhone : public OnlineMatch {
protected:
    void SetUp() override { enter(false); }
};

class MasterPhone : public OnlineMatch {
protected:
    void SetUp() override { enter(true); }
};

TEST_F(SecondPhone, TakesTheSpecialBoxLayoutOnceAndPutsTheMarkersOnItInReadingOrder)
{
    // Before the room master has placed its boxes its updates carry zeros: taken, nothing found.
    sendFor(handUpdateWithBoxes("null", layout({})), 10);
    EXPECT_EQ(online().pCount, 0);
    EXPECT_EQ(host.settings.getInt("getValue"), 0);

    const std::pair<int, int> first[] = {{0, 3}, {1, 2}, {2, 2}, {4, 4}};
    sendFor(handUpdateWithBoxes("null", layout({first[0], first[1], first[2], first[3]})), 10);
    EXPECT_EQ(online().pCount, 4);
    EXPECT_EQ(host.settings.getInt("getValue"), 1);
    EXPECT_EQ(online().Box[0][3], 2);
    for (int i = 0; i < 4; ++i) {
        auto [r, c] = first[i];
        if (i > 0) {
            EXPECT_EQ(online().Box[r][c], 3);
        }
        ASSERT_NE(handler->mPower[static_cast<std::size_t>(i)], nullptr);
        EXPECT_TRUE(standsOn(*handler->mPower[static_cast<std::size_t>(i)], *imageAt(handler->mTavo, r, c))) << i;
    }

    // Later updates carry boxes too; once taken, the layout is never taken again.
    sendFor(handUpdateWithBoxes("null", layout({{3, 3}, {3, 4}, {4, 0}, {4, 1}})), 10);
    EXPECT_EQ(online().Box[0][3], 2);
    EXPECT_EQ(online().Box[3][3], 0);
    EXPECT_EQ(online().pCount, 4);
    EXPECT_TRUE(standsOn(*handler->mPower[0], *imageAt(handler->mTavo, 0, 3)));
}

TEST_F(MasterPhone, ItsOwnTimeRunningOutEndsTheMatchHereAndTellsTheOtherPhoneByCodeThree)
{
    // The room master's turn comes first; nobody taps.
    fastForward(59);
    EXPECT_FALSE(gameSent(3));
    EXPECT_EQ(host.sceneName(), "Multiplayer");
    fastForward(1.5);
    ASSERT_TRUE(runUntil([&] { return gameSent(3); }, 200));
    fastForward(3.5);
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(online().score1, 0);
    EXPECT_EQ(host.settings.lastIntWritten("Version"), 1);
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 0);
    EXPECT_EQ(host.findAs<Text>("EndReason")->text, "Your time ran out.");
}

TEST_F(MasterPhone, ATimeOutOfTheOtherPhoneEndsTheMatchHereAsAWin)
{
    online().mTurn = PlayerTurn::player2;
    online().score1 = 4;
    sendFor(handUpdate("null", 0, 9), 5);
    ASSERT_EQ(online().score2, 9);
    // The phone whose time ran out zeroes its own score and sends code 3 from then on.
    sendFor(handUpdate("null", 3, 0), 30);
    EXPECT_TRUE(handler->isGoingOver);
    EXPECT_TRUE(handler->timeManager->isIWin);
    EXPECT_EQ(online().score2, 0);
    fastForward(3.5);
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(online().score1, 4);
    EXPECT_EQ(host.settings.lastIntWritten("Version"), 1);
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 0);
    EXPECT_EQ(host.findAs<Text>("EndReason")->text, "Your opponent's time ran out.");
}

TEST_F(MasterPhone, AnOpponentKilledMidMatchIsWaitedForTwentySecondsAndThenTheMatchIsWon)
{
    sendFor(handUpdate("null", 0, 5), 10);
    ASSERT_EQ(online().score2, 5);
    killHand();
    ASSERT_TRUE(runUntil([&] { return waiting(); }, 600));
    EXPECT_TRUE(handler->reConnect);
    fastForward(19.5);
    EXPECT_EQ(host.sceneName(), "Multiplayer");
    EXPECT_TRUE(waiting());
    EXPECT_FALSE(handler->isGoingOver);
    EXPECT_EQ(online().score2, 5);
    fastForward(1);
    EXPECT_TRUE(handler->isGoingOver);
    EXPECT_EQ(online().score2, 0);
    EXPECT_FALSE(waiting());
    fastForward(3.5);
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 0);
    EXPECT_EQ(host.findAs<Text>("EndReason")->text, "Your opponent left the match.");
}

TEST_F(MasterPhone, PausedItStillTakesTheOpponentsLinesScoresAndTurnFromTheStream)
{
    online().mTurn = PlayerTurn::player2;
    // Box (0, 0) lacks only its top: the opponent's line takes it.
    online().LineV[0][0] = online().LineV[0][1] = online().LineH[1][0] = 2;
    ASSERT_TRUE(host.tap("Pause"));
    EXPECT_EQ(host.engine.time().timeScale, 0);

    sendFor(handUpdate("1,0,0,1", 0, 1), 30);
    EXPECT_EQ(online().LineH[0][0], 2);
    EXPECT_EQ(online().Box[0][0], 1);
    EXPECT_EQ(online().score2, 1);
    // The drawing of the line keeps to this phone's clock, which stands still.
    Image* line = imageAt(handler->lineHor, 0, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->picture(), handler->lineHorD);
    fastForward(3);
    EXPECT_NE(line->picture(), handler->lineHorD);

    sendFor(handUpdate("null", 4, 1), 0);
    sendFor(handUpdate("null", 0, 1), 10);
    EXPECT_EQ(online().mTurn, PlayerTurn::player1);

    ASSERT_TRUE(host.tap("Resume"));
    fastForward(1.2);
    EXPECT_EQ(line->picture(), handler->lineHorD);
}

TEST(OnlineTouch, ATapInTheScreensFirstFrameIsRefusedSoNoTurnDrawsTwoLines)
{
    TestServer server;
    HeadlessHost host;
    TestClient game{"Master"};
    host.services.rooms = &game.rooms;
    host.engine.addPoller([&] { game.rooms.poll(); });
    ASSERT_TRUE(game.connect(server));
    ASSERT_TRUE(game.create("Alone"));
    ASSERT_TRUE(host.engine.loadSceneNow("Multiplayer"));
    // Input comes first in a frame, before the new screen's components have started.
    Vec2 where;
    ASSERT_EQ(host.engine.scene().ui().tapTarget("LineH_0_0", where), "");
    host.engine.pointerDown(where);
    host.engine.pointerUp(where);
    host.frames(1);
    auto& online = host.world.records.online;
    EXPECT_EQ(online.LineH[0][0], 0);
    ASSERT_TRUE(host.tap("LineH_0_1"));
    ASSERT_TRUE(host.tap("LineH_0_2"));
    // Alone in the room the match stands frozen, so the accepted line waits as a request.
    EXPECT_EQ(online.LineH[0][0], 0);
    EXPECT_EQ(online.LineH[0][1], 1);
    EXPECT_EQ(online.LineH[0][2], 0);
}

// The online match plays by keyboard as the offline one does: Enter asks for the focused line
// through touch input, in this phone's turn only, and the other phone learns the line from
// the stream. While the opponent is missing, or the chat window is open, keys do nothing.
TEST_F(MasterPhone, KeysDrawALineInThisPhonesTurnOnlyAndNotWhileSomethingCoversTheBoard)
{
    const auto press = [&](Key key) {
        host.engine.keyDown(key);
        host.frames(1);
        if (other) other->rooms.poll();
    };
    online().mTurn = PlayerTurn::player2;
    press(Key::Enter);  // shows the focus on H 2,2
    press(Key::Enter);
    EXPECT_EQ(online().LineH[2][2], 0) << "the other phone's turn";

    online().mTurn = PlayerTurn::player1;
    press(Key::Enter);
    EXPECT_EQ(online().LineH[2][2], 2) << "drawn on the frame of the key";
    ASSERT_TRUE(runUntil([&] {
        for (const auto& u : other->hand.received)
            if (u.size() > 3 && std::get<std::string>(u[3]) == "1,2,2,1") return true;
        return false;
    })) << "the other phone reads the line from the stream";
    ASSERT_TRUE(runUntil([&] { return online().mTurn == PlayerTurn::player2; }));

    online().mTurn = PlayerTurn::player1;
    Node& chatWindow = *host.find("ChatWindow");
    chatWindow.setActive(true);
    press(Key::Right);
    press(Key::Enter);
    EXPECT_EQ(online().LineH[2][3], 0) << "the chat window is open";
    chatWindow.setActive(false);

    killHand();
    ASSERT_TRUE(runUntil([&] { return waiting(); }, 600));
    const KeyboardFocus& focus = *host.engine.scene().findComponent<KeyboardFocus>();
    const int col = focus.focused().col;
    press(Key::Left);
    press(Key::Enter);
    EXPECT_EQ(focus.focused().col, col) << "the focus stays under the waiting card";
    EXPECT_EQ(online().LineH[2][3], 0) << "the opponent is missing";
}

}  // namespace

// The back key pauses the online match as the pause control does; pressed again on the
// pause screen, it resumes.
TEST_F(MasterPhone, TheBackKeyPausesAndResumes)
{
    auto press = [this] {
        host.device.setBackKeyHeld(true);
        host.frames(1);
        host.device.setBackKeyHeld(false);
        host.frames(1);
    };
    press();
    EXPECT_EQ(host.engine.time().timeScale, 0);
    EXPECT_TRUE(host.find("PauseScreen")->active());
    press();
    EXPECT_EQ(host.engine.time().timeScale, 1);
    EXPECT_EQ(host.sceneName(), "Multiplayer");
}
