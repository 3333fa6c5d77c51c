#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ai/opponent/MatchHint.h"
#include "ai/opponent/MatchUndo.h"
#include "core/MatchTestSupport.h"
#include "platform/ui/Button.h"

namespace {

// What one board object shows.
struct Look {
    std::string name;
    bool active = false;
    PicturePtr picture;
    Vec2 size{};
    Vec2 position{};
};

bool operator==(const Look& a, const Look& b)
{
    return a.name == b.name && a.active == b.active && a.picture == b.picture && a.size.x == b.size.x &&
           a.size.y == b.size.y && a.position.x == b.position.x && a.position.y == b.position.y;
}

std::ostream& operator<<(std::ostream& out, const Look& l)
{
    return out << l.name << (l.active ? " shown" : " hidden") << " size " << l.size.x << "x" << l.size.y;
}

// The board as a player sees it: the record and every line, box, leaf, marker and fire.
struct Seen {
    Tavo_Array record;
    std::vector<Look> looks;
};

void expectSameRecord(const Tavo_Array& a, const Tavo_Array& b)
{
    EXPECT_EQ(std::memcmp(a.LineV, b.LineV, sizeof a.LineV), 0) << "vertical lines";
    EXPECT_EQ(std::memcmp(a.LineH, b.LineH, sizeof a.LineH), 0) << "horizontal lines";
    EXPECT_EQ(std::memcmp(a.Box, b.Box, sizeof a.Box), 0) << "boxes";
    EXPECT_EQ(a.score1, b.score1);
    EXPECT_EQ(a.score2, b.score2);
    EXPECT_EQ(a.mTurn, b.mTurn);
    EXPECT_EQ(a.pCount, b.pCount);
    EXPECT_EQ(a.isClick, b.isClick);
    EXPECT_EQ(a.drawLineV, b.drawLineV);
    EXPECT_EQ(a.drawLineH, b.drawLineH);
}

class Undo : public MatchScreen {
protected:
    MatchUndo& undo() { return *host.engine.scene().findComponent<MatchUndo>(); }

    Look look(const std::string& name)
    {
        Node* n = host.find(name);
        EXPECT_NE(n, nullptr) << name;
        if (!n) return {};
        Look l{name, n->active(), nullptr, n->size, n->worldPosition()};
        if (auto* image = dynamic_cast<Image*>(n)) l.picture = image->picture();
        return l;
    }

    Seen seen()
    {
        Seen s{tavo, {}};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) {
                s.looks.push_back(look(cellName("LineImgV", r, c)));
                s.looks.push_back(look(cellName("LeafV", r, c)));
            }
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c) {
                s.looks.push_back(look(cellName("LineImgH", r, c)));
                s.looks.push_back(look(cellName("LeafH", r, c)));
            }
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) s.looks.push_back(look(cellName("Box", r, c)));
        for (int i = 0; i < 4; ++i) s.looks.push_back(look("Power_" + std::to_string(i)));
        s.looks.push_back(look("FireV"));
        s.looks.push_back(look("FireH"));
        return s;
    }

    // Runs frames until an undo would be taken, at most 20 s.
    bool untilUndoable()
    {
        for (int i = 0; i < 20 * 60; ++i) {
            if (undo().canUndo()) return true;
            host.frames(1);
        }
        return false;
    }
};

// The situations an undo must take back exactly.
struct UndoCase {
    const char* name;
    // Lays the board out before the player's line.
    std::function<void(Undo&)> setUp;
    const char* tap;
    // Lines drawn from the tap until the player may undo (the player's and the computer's).
    int linesDrawn;
    // The player's score and the computer's when the player may undo.
    int score1;
    int score2;
};

// Row 0: boxes (0,0) to (0,n-1) with their tops and bottoms drawn and the left edge shut,
// so a line on the right of the last one hands the computer a chain of n.
void chainInRowZero(Board& board, int n)
{
    for (int c = 0; c < n; ++c) {
        board.LineH[0][c] = 2;
        board.LineH[1][c] = 2;
    }
    board.LineV[0][0] = 2;
}

// Boxes (0,0) and (0,1) with every side but the one between them.
void twoBoxesOpenBetween(Board& board)
{
    drawSidesExcept(board, 0, 0, {"right"});
    drawSidesExcept(board, 0, 1, {"left"});
}

const UndoCase kCases[] = {
    // The player's line takes nothing; the computer answers with one line.
    {"PlainLine", [](Undo& t) { t.specialsOutOfTheWay(); }, "LineH_2_2", 2, 0, 0},
    // The player's line takes two plain boxes and the player moves again.
    {"LineThatTookTwoBoxes",
     [](Undo& t) {
         t.specialsOutOfTheWay();
         twoBoxesOpenBetween(t.tavo);
     },
     "LineV_0_1", 1, 2, 0},
    // The player's line takes the bomb box and a power box: -1 and +2.
    {"LineThatTookTheBombAndAPowerBox",
     [](Undo& t) {
         t.placeSpecials({{0, 0}, {0, 1}, {4, 3}, {4, 4}});
         twoBoxesOpenBetween(t.tavo);
     },
     "LineV_0_1", 1, 1, 0},
    // The computer takes a chain of four with three lines, then draws one more.
    {"ComputerChainOfSeveralLines",
     [](Undo& t) {
         t.specialsOutOfTheWay();
         chainInRowZero(t.tavo, 4);
     },
     "LineV_0_4", 5, 0, 4},
    // The same chain with the bomb and a power box in it, taken by the computer: 1 - 1 + 1 + 2.
    {"ComputerChainThroughSpecialBoxes",
     [](Undo& t) {
         t.placeSpecials({{0, 1}, {0, 3}, {4, 3}, {4, 4}});
         chainInRowZero(t.tavo, 4);
     },
     "LineV_0_4", 5, 0, 3},
};

void PrintTo(const UndoCase& c, std::ostream* out)
{
    *out << c.name;
}

class UndoSituation : public Undo, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoSituation, RestoresTheBoardExactly)
{
    const UndoCase& c = GetParam();
    start();
    c.setUp(*this);
    const Seen before = seen();
    const int linesBefore = drawnLines(tavo);

    ASSERT_TRUE(host.tap(c.tap));
    ASSERT_TRUE(untilUndoable());
    EXPECT_EQ(drawnLines(tavo), linesBefore + c.linesDrawn);
    EXPECT_EQ(tavo.score1, c.score1);
    EXPECT_EQ(tavo.score2, c.score2);
    EXPECT_FALSE(tavo.assisted);

    ASSERT_TRUE(host.tap("Undo"));
    expectSameRecord(tavo, before.record);
    const Seen after = seen();
    ASSERT_EQ(after.looks.size(), before.looks.size());
    for (std::size_t i = 0; i < after.looks.size(); ++i) EXPECT_EQ(after.looks[i], before.looks[i]);
    // The scoring that was taken back leaves no badge or crack behind.
    for (const char* badge : {"Point_plus1", "Point_minus1", "Point_plus2"}) EXPECT_FALSE(host.find(badge)->active());
    EXPECT_FALSE(host.find("CrackAnim")->active());
    EXPECT_TRUE(tavo.assisted);
    EXPECT_EQ(undo().depth(), 0u);
    EXPECT_FALSE(undo().canUndo());

    // The match goes on from there: the same line plays out the same way again.
    host.seconds(0.5);
    ASSERT_TRUE(host.tap(c.tap));
    ASSERT_TRUE(untilUndoable());
    EXPECT_EQ(drawnLines(tavo), linesBefore + c.linesDrawn);
    EXPECT_EQ(tavo.score1, c.score1);
    EXPECT_EQ(tavo.score2, c.score2);
}

INSTANTIATE_TEST_SUITE_P(Situations, UndoSituation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UndoCase>& tested) { return std::string(tested.param.name); });

// Undo goes back one of the player's lines at a time, as far as the first.
TEST_F(Undo, StepsBackOneLineAtATime)
{
    start();
    specialsOutOfTheWay();
    twoBoxesOpenBetween(tavo);
    const Seen first = seen();
    ASSERT_TRUE(host.tap("LineV_0_1"));  // takes two boxes, the player goes on
    ASSERT_TRUE(untilUndoable());
    const Seen second = seen();
    ASSERT_TRUE(host.tap("LineH_3_3"));  // takes none; the computer answers
    ASSERT_TRUE(untilUndoable());
    ASSERT_GT(drawnLines(tavo), drawnLines(second.record) + 1);
    EXPECT_EQ(undo().depth(), 2u);

    ASSERT_TRUE(undo().undo());
    expectSameRecord(tavo, second.record);
    EXPECT_EQ(seen().looks, second.looks);
    ASSERT_TRUE(undo().undo());
    expectSameRecord(tavo, first.record);
    EXPECT_EQ(seen().looks, first.looks);
    EXPECT_FALSE(undo().undo());
}

// Refused while a line is drawn, while boxes score, on the computer's turn, while paused and
// with nothing to take back; a refused undo changes nothing.
TEST_F(Undo, RefusedWhileAnythingMoves)
{
    start();
    specialsOutOfTheWay();
    EXPECT_FALSE(undo().undo()) << "nothing to take back yet";
    twoBoxesOpenBetween(tavo);
    ASSERT_TRUE(host.tap("LineV_0_1"));
    auto refusedNow = [&](const char* when) {
        const Tavo_Array record = tavo;
        const std::size_t depth = undo().depth();
        EXPECT_FALSE(undo().canUndo()) << when;
        EXPECT_FALSE(undo().undo()) << when;
        expectSameRecord(tavo, record);
        EXPECT_EQ(undo().depth(), depth) << when;
        EXPECT_FALSE(tavo.assisted) << when;
    };
    refusedNow("the line is being drawn");
    host.seconds(0.5);
    refusedNow("boxes are waiting for their points");
    ASSERT_TRUE(untilUndoable());

    ASSERT_TRUE(host.tap("LineH_3_3"));
    host.seconds(3.2);
    ASSERT_EQ(tavo.mTurn, PlayerTurn::player2);
    refusedNow("the computer's turn");
    // After the computer hands back, its own line may still be running for a moment.
    while (tavo.mTurn != PlayerTurn::player1) host.frames(1);
    while (computer().busy()) {
        refusedNow("the computer's line is still running");
        host.frames(1);
    }
    EXPECT_TRUE(undo().canUndo());

    ASSERT_TRUE(host.tap("Pause"));
    refusedNow("paused");
    EXPECT_FALSE(host.find("Undo")->activeInHierarchy());
    ASSERT_TRUE(host.tap("Resume"));
    host.frames(1);
    EXPECT_TRUE(undo().undo());
}

// The control shows dimmed while an undo would be refused.
TEST_F(Undo, ControlIsDimmedWhileRefused)
{
    start();
    auto* button = host.findAs<Button>("Undo");
    ASSERT_NE(button, nullptr);
    host.frames(1);
    EXPECT_LT(button->tint.a, 255) << "nothing to take back";
    ASSERT_TRUE(host.tap("LineH_0_0"));
    ASSERT_TRUE(untilUndoable());
    host.frames(1);
    EXPECT_EQ(button->tint.a, 255);
}

}  // namespace

namespace {

// A hint shown before an undo named a line of the board that was; the undo takes it away.
TEST_F(Undo, TakesTheHintsMarkAway)
{
    start();
    ASSERT_TRUE(host.tap("LineH_0_0"));
    ASSERT_TRUE(untilUndoable());
    ASSERT_TRUE(host.tap("ShowHint"));
    ASSERT_TRUE(host.find("HintMark")->active());
    ASSERT_TRUE(host.tap("Undo"));
    EXPECT_FALSE(host.find("HintMark")->active());
    EXPECT_EQ(host.engine.scene().findComponent<MatchHint>()->shownLine(), -1);
}

}  // namespace
