/*
 * Plays the computer opponent on prepared boards and checks which line it draws, when it draws it
 * and what it earns. ComputerAlone puts the Opponent in a scene without pictures and finds its
 * move by comparing snapshots of the board; the ComputerBox and MatchScreen tests use the match
 * screen with its pictures, sounds and scores. The bare tests set the board up before the scene
 * loads, while the match screen is started first and changed afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ai/opponent/Opponent.h"
#include "core/MatchTestSupport.h"
#include "core/match/MatchEnding.h"

namespace {

struct Move {
    char kind;  // 'H' or 'V'
    int r, c;
    bool operator<(const Move& o) const { return std::tie(kind, r, c) < std::tie(o.kind, o.r, o.c); }
    bool operator==(const Move& o) const = default;
};

std::ostream& operator<<(std::ostream& os, const Move& l)
{
    return os << "Line" << l.kind << "_" << l.r << "_" << l.c;
}

void draw(Tavo_Array& tavo, std::initializer_list<Move> lines)
{
    for (const Move& l : lines) lineCell(tavo, l.kind, l.r, l.c) = 2;
}

std::vector<Move> drawnSnapshot(const Tavo_Array& tavo)
{
    std::vector<Move> out;
    // There are 6 rows of 5 horizontal lines and 5 rows of 6 vertical ones, 60 in all. The fixed
    // order lets two snapshots be compared with ==.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c)
            if (tavo.LineH[r][c]) out.push_back({'H', r, c});
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
            if (tavo.LineV[r][c]) out.push_back({'V', r, c});
    return out;
}

// A board where only box (2, 2) has no side, no box has three, and of (2, 2)'s neighbours
// the left one has the fewest sides.
void oneEmptyBoxWithEmptiestNeighbourLeft(Tavo_Array& tavo)
{
    // Horizontal rows 0, 2 and 4 give each box exactly one side: its top in box rows 0, 2 and 4,
    // its bottom in box rows 1 and 3.
    for (int c = 0; c < 5; ++c) {
        tavo.LineH[0][c] = 2;
        tavo.LineH[2][c] = 2;
        tavo.LineH[4][c] = 2;
    }
    // This empties (1, 2) as well as (2, 2), so the vertical lines below refill it: (1, 2), (3, 2)
    // and (2, 3) end with two sides, and (2, 1) keeps one.
    tavo.LineH[2][2] = 0;
    draw(tavo, {{'V', 1, 2}, {'V', 1, 3}, {'V', 3, 2}, {'V', 2, 4}});
}

// The computer alone on a bare screen: its decisions without any pictures.
struct ComputerAlone : ::testing::Test {
    HeadlessHost host{1, false};
    // Refers to the record inside host, so host has to be declared first.
    Tavo_Array& tavo = host.world.records.offline;
    MatchEnding ending;
    Opponent* computer = nullptr;

    void SetUp() override
    {
        host.engine.registerScene("Bare",
                                  [this](Scene& s) { computer = &s.add<Opponent>(tavo, ending, host.world.sound); });
    }

    // Starts the screen on the board the set-up left, with the computer to move.
    void startWithComputerToMove(std::uint64_t seed = 1)
    {
        host.engine.random().seed(seed);
        tavo.mTurn = PlayerTurn::player2;
        ASSERT_TRUE(host.engine.loadSceneNow("Bare"));
    }

    // Runs until the computer has drawn a line, at most 12 s; returns the new lines.
    std::vector<Move> nextMove()
    {
        auto before = drawnSnapshot(tavo);
        for (int i = 0; i < 12 * 60 && drawnSnapshot(tavo) == before; ++i) host.frames(1);
        std::vector<Move> added;
        for (const Move& l : drawnSnapshot(tavo))
            if (std::find(before.begin(), before.end(), l) == before.end()) added.push_back(l);
        // Empty if 720 frames pass without a line, so callers check the size before they read the
        // first element.
        return added;
    }
};

struct MoveCase {
    const char* name;
    std::function<void(Tavo_Array&)> board;
    Move expected;
};

void PrintTo(const MoveCase& k, std::ostream* os)
{
    *os << k.name;
}

class ComputerMove : public ComputerAlone, public ::testing::WithParamInterface<MoveCase> {};

// Box (r, c) has LineH[r][c] above, LineH[r + 1][c] below, LineV[r][c] on its left and LineV[r][c
// + 1] on its right; so (2, 1) without its right side expects V 2 2, and without its bottom H 3 1.
const MoveCase kMoveCases[] = {
    {"ThreeSidedBoxMissingItsTop", [](Tavo_Array& tavo) { drawSidesExcept(tavo, 2, 1, {"top"}); }, {'H', 2, 1}},
    {"ThreeSidedBoxMissingItsLeft", [](Tavo_Array& tavo) { drawSidesExcept(tavo, 2, 1, {"left"}); }, {'V', 2, 1}},
    {"ThreeSidedBoxMissingItsRight", [](Tavo_Array& tavo) { drawSidesExcept(tavo, 2, 1, {"right"}); }, {'V', 2, 2}},
    {"ThreeSidedBoxMissingItsBottom", [](Tavo_Array& tavo) { drawSidesExcept(tavo, 2, 1, {"bottom"}); }, {'H', 3, 1}},
    {"FirstOfTwoThreeSidedBoxesInScanOrder",
     [](Tavo_Array& tavo) {
         // (3, 3) is prepared first but (1, 4) comes first in the row-by-row scan, so its bottom,
         // H 2 4, is the answer.
         drawSidesExcept(tavo, 3, 3, {"left"});
         drawSidesExcept(tavo, 1, 4, {"bottom"});
     },
     {'H', 2, 4}},
    {"ThreeSidedSpecialBox",
     [](Tavo_Array& tavo) {
         drawSidesExcept(tavo, 4, 0, {"right"});
         tavo.Box[4][0] = 3;
     },
     {'V', 4, 1}},
    {"EmptyBoxOnTheSideFacingTheEmptiestNeighbour", oneEmptyBoxWithEmptiestNeighbourLeft, {'V', 2, 2}},
    {"FirstBoxWithTheFewestSidesWhenNoneIsEmpty",
     [](Tavo_Array& tavo) {
         oneEmptyBoxWithEmptiestNeighbourLeft(tavo);
         draw(tavo, {{'V', 2, 2}});
     },
     // (0, 0) has only its top; its free left edge weighs 0 against neighbours with a side.
     {'V', 0, 0}},
};

}  // namespace

TEST_P(ComputerMove, ChoosesTheLineTheGreedyOrderAsksFor)
{
    GetParam().board(tavo);
    startWithComputerToMove();
    auto added = nextMove();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Order, ComputerMove, ::testing::ValuesIn(kMoveCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ComputerAlone, StaysSilentForTheFirstTenSecondsThenMovesOnTheFirstFrameItMay)
{
    startWithComputerToMove();
    // The line comes about 10.0 s after the start, between the checks at 9.95 and 10.05. The later
    // ones, at 10.95, 11.15 and 11.65, stand on either side of the turn change at 11.0 and beyond
    // the 11.5 at which runAgain returns after a horizontal line.
    host.seconds(9.95);
    EXPECT_EQ(drawnLines(tavo), 0);
    host.seconds(0.1);
    ASSERT_EQ(drawnLines(tavo), 1);
    EXPECT_FALSE(computer->runAgain);
    const bool horizontal = drawnSnapshot(tavo)[0].kind == 'H';
    // Its line took no box: after one second the turn is the player's.
    host.seconds(0.9);
    EXPECT_EQ(tavo.mTurn, PlayerTurn::player2);
    host.seconds(0.2);
    EXPECT_EQ(tavo.mTurn, PlayerTurn::player1);
    // After a horizontal line it may move again half a second later than after a vertical one.
    EXPECT_EQ(computer->runAgain, !horizontal);
    host.seconds(0.5);
    EXPECT_TRUE(computer->runAgain);
    host.seconds(20);
    EXPECT_EQ(drawnLines(tavo), 1) << "nothing moves for the computer during the player's turn";
}

TEST_F(ComputerAlone, PicksAmongEmptyBoxesUniformly)
{
    oneEmptyBoxWithEmptiestNeighbourLeft(tavo);
    tavo.LineH[0][0] = 0;  // (0, 0) loses its only side: two empty boxes now
    std::map<Move, int> picks;
    const int runs = 120;
    for (int seed = 1; seed <= runs; ++seed) {
        // The previous run left the computer's line on this shared record, so the board is rebuilt
        // for each seed.
        tavo = Tavo_Array{};
        oneEmptyBoxWithEmptiestNeighbourLeft(tavo);
        tavo.LineH[0][0] = 0;
        startWithComputerToMove(static_cast<std::uint64_t>(seed));
        auto added = nextMove();
        ASSERT_EQ(added.size(), 1u);
        ++picks[added[0]];
    }
    // (0, 0) is opened on its top (free edges weigh 0, its neighbours 1); (2, 2) on its left.
    ASSERT_EQ(picks.size(), 2u);
    // An even choice gives each box about 60 of the 120 runs; asking for more than 30 leaves room
    // for chance.
    EXPECT_GT((picks[Move{'H', 0, 0}]), runs / 4);
    EXPECT_GT((picks[Move{'V', 2, 2}]), runs / 4);
}

TEST_F(ComputerAlone, KeepsTheTurnAfterABoxAndMovesAgainOneSecondAfterAVerticalLineOneAndAHalfAfterAHorizontal)
{
    drawSidesExcept(tavo, 0, 0, {"right"});   // taken first, by a vertical line
    drawSidesExcept(tavo, 2, 2, {"top"});     // then by a horizontal line
    drawSidesExcept(tavo, 4, 4, {"bottom"});  // then again horizontal
    startWithComputerToMove();
    std::vector<double> at;
    for (int i = 0; i < 3; ++i) {
        auto added = nextMove();
        ASSERT_EQ(added.size(), 1u);
        at.push_back(host.engine.time().time);
    }
    // Each gap is set by the line before it: the first line is vertical, V 0 1, and the second
    // horizontal, H 2 2. The tolerance of 0.05 s is three frames at 60 a second.
    EXPECT_NEAR(at[1] - at[0], 1.0, 0.05);
    EXPECT_NEAR(at[2] - at[1], 1.5, 0.05);
    EXPECT_EQ(tavo.mTurn, PlayerTurn::player2);
    EXPECT_EQ(takenBoxes(tavo), 3);
}

TEST_F(ComputerAlone, WithEveryBoxTakenATickMakesNoMove)
{
    for (auto& row : tavo.LineV)
        for (auto& v : row) v = 2;
    for (auto& row : tavo.LineH)
        for (auto& v : row) v = 2;
    for (auto& row : tavo.Box)
        for (auto& v : row) v = 1;
    startWithComputerToMove();
    host.seconds(11);
    EXPECT_FALSE(computer->runAgain);
    EXPECT_EQ(drawnLines(tavo), 60);
    EXPECT_EQ(host.engine.sceneHistory().size(), 1u);
}

namespace {

// A box the computer closes on the match screen, and what it must earn.
struct ComputerBoxCase {
    const char* name;
    // The position in this list matters: (1, 1) stands first in the bomb case and second in the
    // power case.
    std::vector<Cell> specials;
    std::vector<std::pair<Cell, std::vector<std::string>>> openSides;
    int score;
    std::vector<std::pair<Cell, const char*>> pictures;
    int powerSounds;
};

void PrintTo(const ComputerBoxCase& k, std::ostream* os)
{
    *os << k.name;
}

const ComputerBoxCase kComputerBoxes[] = {
    {"PlainBox", {{4, 0}, {4, 1}, {4, 3}, {4, 4}}, {{{1, 1}, {"top"}}}, 1, {{{1, 1}, "match/box_p2"}}, 0},
    {"TwoPlainBoxesByOneLine", {{4, 0}, {4, 1}, {4, 3}, {4, 4}}, {{{1, 1}, {"right"}}, {{1, 2}, {"left"}}}, 2,
     {{{1, 1}, "match/box_p2"}, {{1, 2}, "match/box_p2"}}, 0},
    {"BombBoxBelowZero", {{1, 1}, {4, 1}, {4, 3}, {4, 4}}, {{{1, 1}, {"top"}}}, -1, {{{1, 1}, "match/box_p2_bomb"}}, 0},
    {"PowerBoxTwoAndNoPlainPoint", {{0, 0}, {1, 1}, {4, 3}, {4, 4}}, {{{1, 1}, {"top"}}}, 2,
     {{{1, 1}, "match/box_p2_power"}}, 1},
};

class ComputerBox : public MatchScreen, public ::testing::WithParamInterface<ComputerBoxCase> {};

}  // namespace

TEST_P(ComputerBox, ScoresForTheComputerWithTheComputersPictures)
{
    const auto& k = GetParam();
    start();
    placeSpecials(k.specials);
    // In the case of two boxes by one line, the right of (1, 1) and the left of (1, 2) are the
    // same LineV[1][2], which is left for the computer to draw.
    for (auto& [b, missing] : k.openSides) drawSidesExcept(tavo, b.first, b.second, missing);
    // The loop's limit of 11 s covers the ten silent seconds; if no box is taken by then, the
    // assertion after it fails.
    tavo.mTurn = PlayerTurn::player2;
    while (takenBoxes(tavo) == 0 && host.engine.time().time < 11) host.frames(1);
    ASSERT_EQ(takenBoxes(tavo), static_cast<int>(k.pictures.size()));
    EXPECT_EQ(plays("sfx/draw_line"), 1);
    EXPECT_EQ(plays("sfx/crack"), static_cast<int>(k.pictures.size()));
    host.seconds(0.9);
    EXPECT_EQ(tavo.score2, k.score);
    EXPECT_EQ(tavo.score1, 0);
    EXPECT_EQ(text("ScoreP2"), std::to_string(k.score));
    EXPECT_EQ(plays("sfx/power_up"), k.powerSounds);
    for (auto& [cell, picture] : k.pictures)
        EXPECT_EQ(box(cell.first, cell.second).picture()->name, picture) << cell.first << "," << cell.second;
    // Together with the 0.9 s above this passes the one-second mark at which the turn would
    // otherwise change hands.
    host.seconds(0.2);
    EXPECT_EQ(tavo.mTurn, PlayerTurn::player2) << "a box keeps the turn";
}

INSTANTIATE_TEST_SUITE_P(Boxes, ComputerBox, ::testing::ValuesIn(kComputerBoxes),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MatchScreen, TheComputersLinesShowItsOwnPictureAndHandTheTurnBack)
{
    start();
    specialsOutOfTheWay();
    ASSERT_TRUE(host.tap("LineH_0_0"));
    host.seconds(3.1);
    ASSERT_EQ(tavo.mTurn, PlayerTurn::player2);
    auto before = drawnSnapshot(tavo);
    while (drawnSnapshot(tavo) == before && host.engine.time().time < 11) host.frames(1);
    Move added{};
    for (const Move& l : drawnSnapshot(tavo))
        if (std::find(before.begin(), before.end(), l) == before.end()) added = l;
    // added starts with kind 0, so this fails if the loop ended without a new line.
    ASSERT_NE(added.kind, 0);
    EXPECT_TRUE(image(cellName(added.kind == 'H' ? "LeafH" : "LeafV", added.r, added.c)).active());
    // The leaf is expected as soon as the line is drawn; the computer's line picture is checked
    // after 1.1 s, when the turn has also changed.
    host.seconds(1.1);
    auto& line = image(cellName(added.kind == 'H' ? "LineImgH" : "LineImgV", added.r, added.c));
    EXPECT_EQ(line.picture()->name, added.kind == 'H' ? "match/line_h_p2" : "match/line_v_p2");
    EXPECT_EQ(image("LineImgH_0_0").picture()->name, "match/line_h_p1");
    EXPECT_EQ(tavo.mTurn, PlayerTurn::player1);
    EXPECT_TRUE(image("SelBgP1").active());
}
