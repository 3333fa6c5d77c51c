#include <gtest/gtest.h>

#include "core/MatchTestSupport.h"
#include "core/match/KeyboardFocus.h"

namespace {

struct StepCase {
    Line from;
    Key key;
    Line to;
};

constexpr LineKind H = LineKind::Horizontal;
constexpr LineKind V = LineKind::Vertical;

// Along the rows, between the rows, and standing still at every edge of the board.
const StepCase kSteps[] = {
    {{H, 2, 2}, Key::Right, {H, 2, 3}},
    {{H, 2, 2}, Key::Left, {H, 2, 1}},
    {{H, 2, 4}, Key::Right, {H, 2, 4}},
    {{H, 2, 0}, Key::Left, {H, 2, 0}},
    {{H, 2, 2}, Key::Down, {V, 2, 2}},
    {{H, 2, 2}, Key::Up, {V, 1, 2}},
    {{H, 0, 3}, Key::Up, {H, 0, 3}},
    {{H, 5, 3}, Key::Down, {H, 5, 3}},
    {{V, 1, 2}, Key::Down, {H, 2, 2}},
    {{V, 1, 2}, Key::Up, {H, 1, 2}},
    {{V, 1, 5}, Key::Down, {H, 2, 4}},
    {{V, 1, 5}, Key::Right, {V, 1, 5}},
    {{V, 1, 0}, Key::Left, {V, 1, 0}},
    {{V, 3, 4}, Key::Right, {V, 3, 5}},
    {{V, 4, 0}, Key::Down, {H, 5, 0}},
    {{V, 0, 0}, Key::Up, {H, 0, 0}},
    {{H, 1, 1}, Key::Enter, {H, 1, 1}},
};

TEST(KeyboardFocusStep, MovesOverEveryLineAndStopsAtTheEdges)
{
    for (const StepCase& c : kSteps) {
        const Line to = KeyboardFocus::step(c.from, c.key);
        EXPECT_EQ(to.kind, c.to.kind) << c.from.row << "," << c.from.col << " key " << static_cast<int>(c.key);
        EXPECT_EQ(to.row, c.to.row) << c.from.row << "," << c.from.col << " key " << static_cast<int>(c.key);
        EXPECT_EQ(to.col, c.to.col) << c.from.row << "," << c.from.col << " key " << static_cast<int>(c.key);
    }
}

// Walking right along a row and down the board reaches all 60 lines, each a real one.
TEST(KeyboardFocusStep, ReachesEveryLine)
{
    bool seen[2][6][6] = {};
    Line row{H, 0, 0};
    for (int band = 0; band < 11; ++band) {
        Line l = row;
        for (int i = 0; i < 6; ++i) {
            seen[l.kind == V][l.row][l.col] = true;
            l = KeyboardFocus::step(l, Key::Right);
        }
        row = KeyboardFocus::step({row.kind, row.row, 0}, Key::Down);
    }
    int n = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) n += seen[0][r][c];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) n += seen[1][r][c];
    EXPECT_EQ(n, 60);
}

class Keyboard : public MatchScreen {
protected:
    KeyboardFocus& focus() { return *host.engine.scene().findComponent<KeyboardFocus>(); }
    void press(Key key)
    {
        host.engine.keyDown(key);
        host.frames(1);
    }
    Node& frame() { return *host.find("LineFocus"); }
    Node& lineImage(Line l)
    {
        return *host.find(cellName(l.kind == H ? "LineImgH" : "LineImgV", l.row, l.col));
    }
    void expectFrameOn(Line l)
    {
        const Vec2 a = frame().worldPosition(), b = lineImage(l).worldPosition();
        EXPECT_FLOAT_EQ(a.x, b.x);
        EXPECT_FLOAT_EQ(a.y, b.y);
    }
};

TEST_F(Keyboard, TheFocusShowsOnTheFirstKeyAndFollowsTheArrows)
{
    start();
    EXPECT_FALSE(frame().active()) << "no focus before a key";
    press(Key::Right);
    EXPECT_TRUE(focus().shown());
    EXPECT_TRUE(frame().activeInHierarchy());
    EXPECT_EQ(focus().focused().col, 2) << "the first key only shows the focus";
    expectFrameOn({H, 2, 2});
    press(Key::Right);
    press(Key::Down);
    expectFrameOn({V, 2, 3});
    EXPECT_GT(frame().size.y, frame().size.x) << "upright over a vertical line";
    EXPECT_EQ(drawnLines(tavo), 0) << "moving draws nothing";
}

// Enter and Space ask for the focused line through touch input, just as a tap on it does.
TEST_F(Keyboard, EnterOrSpaceDrawsTheFocusedLineAsATapWould)
{
    for (Key key : {Key::Enter, Key::Space}) {
        clearMatch(tavo);
        start();
        press(Key::Down);  // shows the focus on H 2,2
        press(Key::Up);    // V 1,2
        const int sounds = plays("sfx/draw_line");
        press(key);
        EXPECT_EQ(tavo.LineV[1][2], 2) << "drawn on the frame of the key";
        EXPECT_TRUE(tavo.isClick);
        EXPECT_EQ(plays("sfx/draw_line"), sounds + 1);
        EXPECT_EQ(drawnLines(tavo), 1);
        host.seconds(3.1);
        EXPECT_EQ(tavo.mTurn, PlayerTurn::player2);
    }
}

// Out of turn, while a line is being drawn, on a drawn line and while paused, Enter does nothing.
TEST_F(Keyboard, RefusedWhereATapIsRefused)
{
    start();
    press(Key::Enter);  // shows the focus on H 2,2
    press(Key::Enter);
    ASSERT_EQ(tavo.LineH[2][2], 2);
    press(Key::Right);
    press(Key::Enter);
    EXPECT_EQ(tavo.LineH[2][3], 0) << "the first line is still being drawn";
    host.seconds(3.2);
    ASSERT_EQ(tavo.mTurn, PlayerTurn::player2);
    press(Key::Enter);
    EXPECT_EQ(tavo.LineH[2][3], 0) << "the computer's turn";
    EXPECT_EQ(drawnLines(tavo), 1);

    // Back on the player's turn: a drawn line is refused, and nothing moves while paused.
    while (tavo.mTurn != PlayerTurn::player1) host.frames(1);
    host.seconds(0.6);
    const int lines = drawnLines(tavo);
    press(Key::Left);
    press(Key::Enter);
    EXPECT_EQ(drawnLines(tavo), lines) << "H 2,2 is drawn already";
    EXPECT_FALSE(tavo.isClick);
    ASSERT_TRUE(host.tap("Pause"));
    press(Key::Right);
    press(Key::Enter);
    EXPECT_EQ(focus().focused().col, 2) << "paused";
    EXPECT_EQ(drawnLines(tavo), lines);
    ASSERT_TRUE(host.tap("Resume"));
    press(Key::Right);
    press(Key::Enter);
    EXPECT_EQ(drawnLines(tavo), lines + 1);
}

}  // namespace
