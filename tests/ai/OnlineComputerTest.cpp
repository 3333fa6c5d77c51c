/*
 * Runs the online board's computer player frame by frame and checks what each frame changes. The
 * fixture builds a scene with its line and box images, hands them to the component and shares the
 * online record with it. The tests set the turn, cells and scores straight in that record, run
 * frames, then read the result back from the same record and from the images' pictures. The record
 * has to be prepared before the frames run, because the component acts on whatever turn it finds
 * there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/opponent/Opponent_Multiplayer.h"
#include "core/MatchTestSupport.h"
#include "platform/engine/Scene.h"

namespace {

// The online board's computer player on a screen of its own, with one image per line and
// box, driven frame by frame.
class OnlineComputer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // `computer` is assigned only inside this callback, so it stays null until the scene has
        // been built by the load below. That is why the load is asserted before a test can use it.
        host.engine.registerScene("Board", [this](Scene& s) {
            // The outer vector gets its full row count first, because the loop indexes rows and
            // only appends columns. The names given here are the ones image() looks up later.
            auto grid = [&s](int rows, int cols, const std::string& prefix) {
                std::vector<OpponentObj> g(static_cast<std::size_t>(rows));
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c)
                        g[static_cast<std::size_t>(r)].item.push_back(
                            &s.ui().root().add<Image>(cellName(prefix.c_str(), r, c)));
                return g;
            };
            computer = &s.add<Opponent_Multiplayer>(host.world.records.online);
            // Five boxes side by side have six vertical edges, hence 5 by 6 here and 6 by 5 for
            // the horizontal lines: 60 lines in all.
            computer->lineVer = grid(5, 6, "LineV");
            computer->lineHor = grid(6, 5, "LineH");
            computer->mTavo = grid(5, 5, "Box");
            computer->lineVerD = host.assets.picture("match/line_v_p2");
            computer->lineHorD = host.assets.picture("match/line_h_p2");
            computer->boxD = host.assets.picture("match/box_p2");
        });
        ASSERT_TRUE(host.engine.loadSceneNow("Board"));
        online().time_player1 = 0.25f;
    }
    Tavo_Array_Multiplayer& online() { return host.world.records.online; }
    Image& image(const std::string& name) { return *host.findAs<Image>(name); }

    HeadlessHost host;
    Opponent_Multiplayer* computer = nullptr;
};

TEST_F(OnlineComputer, DoesNothingInTheFirstPlayersTurn)
{
    online().mTurn = PlayerTurn::player1;
    host.frames(30);
    EXPECT_EQ(drawnLines(online()), 0);
    EXPECT_EQ(computer->rc, "");
}

TEST_F(OnlineComputer, ALineThatTakesNothingHandsTheTurnOverInTheSameFrame)
{
    online().mTurn = PlayerTurn::player2;
    host.frames(1);
    EXPECT_EQ(drawnLines(online()), 1);
    EXPECT_EQ(online().mTurn, PlayerTurn::player1);
    // The turn is not handed back, so ten more frames must add no line.
    host.frames(10);
    EXPECT_EQ(drawnLines(online()), 1);
    // Every line it draws is drawn at once: no cell is left requested.
    for (auto& row : online().LineH)
        for (int v : row) EXPECT_NE(v, 1);
    for (auto& row : online().LineV)
        for (int v : row) EXPECT_NE(v, 1);
}

TEST_F(OnlineComputer, TakesAThreeSidedBoxAtOnceAndMovesAgainNextFrame)
{
    struct Case {
        int r, c;
        std::int32_t boxValue;  // plain, or a special box that gets no special treatment
    };
    for (const Case& k : {Case{2, 3, 0}, Case{0, 0, 2}, Case{4, 4, 3}}) {
        SCOPED_TRACE(cellName("Box", k.r, k.c));
        // The reset clears the previous case's lines and boxes and also the turn, so the turn and
        // scores must be set after it.
        online() = Tavo_Array_Multiplayer{};
        online().Box[k.r][k.c] = k.boxValue;
        drawSidesExcept(online(), k.r, k.c, {"right"});
        online().mTurn = PlayerTurn::player2;
        online().score1 = 3;
        online().score2 = 4;
        host.frames(1);
        // The open right side of box (r, c) is vertical line c + 1: for box (4,4) that is
        // LineV[4][5], the board's outer edge.
        EXPECT_EQ(online().LineV[k.r][k.c + 1], 2);
        EXPECT_EQ(online().Box[k.r][k.c], 1);
        EXPECT_EQ(image(cellName("Box", k.r, k.c)).picture(), host.assets.picture("match/box_p2"));
        EXPECT_EQ(image(cellName("LineV", k.r, k.c + 1)).picture(), host.assets.picture("match/line_v_p2"));
        EXPECT_EQ(online().mTurn, PlayerTurn::player2);
        EXPECT_EQ(online().score1, 3);
        EXPECT_EQ(online().score2, 4);
        const int before = drawnLines(online());
        host.frames(1);
        EXPECT_EQ(drawnLines(online()), before + 1);
    }
}

TEST_F(OnlineComputer, PlaysAWholeBoardAndTouchesNothingButTheGridsAndTheTurn)
{
    online().score1 = 5;
    online().score2 = 6;
    online().sendAscliData = 0;
    online().chatID = 2;
    online().pCount = 4;
    int frames = 0;
    // The frame cap ends the loop if a frame ever draws nothing.
    while (takenBoxes(online()) < 25 && frames < 1000) {
        // The other side hands the turn straight back.
        online().mTurn = PlayerTurn::player2;
        host.frames(1);
        ++frames;
    }
    EXPECT_EQ(takenBoxes(online()), 25);
    EXPECT_EQ(drawnLines(online()), 60);
    EXPECT_EQ(frames, 60);  // one line a frame
    EXPECT_EQ(online().score1, 5);
    EXPECT_EQ(online().score2, 6);
    EXPECT_EQ(online().sendAscliData, 0);
    EXPECT_EQ(online().chatID, 2);
    EXPECT_EQ(online().pCount, 4);
    EXPECT_FLOAT_EQ(online().time_player1, 0.25f);
    EXPECT_FALSE(online().isClick);
    EXPECT_FALSE(online().drawLineH);
    EXPECT_FALSE(online().drawLineV);

    // A full board in its turn: it finds no move and changes nothing.
    online().mTurn = PlayerTurn::player2;
    host.frames(5);
    EXPECT_EQ(online().mTurn, PlayerTurn::player2);
    EXPECT_EQ(drawnLines(online()), 60);
}

}  // namespace
