/*
 * Checks the board rules by writing line and box values straight into a Board or a MatchRecord and
 * comparing what the rule functions return or change, with no screen running. Line values 1
 * (requested) and 2 (drawn) both count as sides; a box holds 0 when open and plain, 1 when taken,
 * and 2 or 3 when special. Placement is made exact by a callback that supplies the draws in place
 * of chance. Each test builds its own board, so none depends on another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/board/BoardRules.h"

namespace {

// Sides are numbered 0 to 3. The default -1 equals none of them, so all four get drawn; passing
// kTop leaves a box that one more line would close.
void drawAround(Board& b, int r, int c, int skipSide = -1)
{
    for (int side = 0; side < 4; ++side)
        if (side != skipSide) lineValue(b, sideOf(r, c, side)) = 2;
}

}  // namespace

TEST(BoardRules, ALineClosesTheThreeSidedBoxesOnEitherSideOfIt)
{
    struct Case {
        const char* name;
        Line line;
        int closes;
    };
    Board b;
    drawAround(b, 2, 1, kRight);  // (2,1) waits for its right side, which is (2,2)'s left
    drawAround(b, 2, 2, kLeft);
    drawAround(b, 0, 0, kTop);    // a corner box waits for the border line above it
    // Line V 2,2 is the missing side of both (2,1) and (2,2), hence 2. H 2,1 is the top of (2,1)
    // and already holds 2, so it closes nothing. V 5,0 gives 0 because row 5 exists only for
    // horizontal lines.
    const Case cases[] = {
        {"shared side of two boxes", {LineKind::Vertical, 2, 2}, 2},
        {"border line", {LineKind::Horizontal, 0, 0}, 1},
        {"a line next to nothing", {LineKind::Horizontal, 5, 4}, 0},
        {"a line already drawn", {LineKind::Horizontal, 2, 1}, 0},
        {"outside the board", {LineKind::Vertical, 5, 0}, 0},
    };
    for (const auto& k : cases) EXPECT_EQ(boxesClosedBy(b, k.line), k.closes) << k.name;
}

TEST(BoardRules, RequestedLinesCountAsSidesAndATakenBoxIsNotTakenAgain)
{
    Board b;
    drawAround(b, 3, 3);
    // Replaces the top's 2 with 1, a line asked for but not yet drawn, which still has to count
    // towards the four.
    lineValue(b, sideOf(3, 3, kTop)) = 1;
    EXPECT_EQ(sidesDrawn(b, 3, 3), 4);
    EXPECT_TRUE(boxToTake(b, 3, 3));
    // The sides stay complete; only this mark keeps the box from being taken twice.
    b.Box[3][3] = 1;
    EXPECT_FALSE(boxToTake(b, 3, 3));
    EXPECT_EQ(takenBoxes(b), 1);
    EXPECT_FALSE(allBoxesTaken(b));
}

TEST(BoardRules, TheFirstSpecialBoxInReadingOrderIsTheBombWhateverItsCode)
{
    Board b;
    // (0,3) is read before (1,0), so it is the bomb at -1 although it holds 3, and the 2 in (1,0)
    // makes that box worth 2 points like the other power boxes.
    b.Box[0][3] = 3;
    b.Box[1][0] = 2;
    b.Box[4][4] = 3;
    b.Box[2][2] = 3;
    const BoxValues v = boxValuesOf(b);
    EXPECT_EQ(v.points[0][3], -1);
    EXPECT_EQ(v.points[1][0], 2);
    EXPECT_EQ(v.points[2][2], 2);
    EXPECT_EQ(v.points[4][4], 2);
    // 21 x 1 + 3 x 2 - 1 = 26.
    int total = 0;
    for (auto& row : v.points)
        for (int p : row) total += p;
    EXPECT_EQ(total, 26) << "21 plain boxes, three power boxes and the bomb";
}

TEST(BoardRules, ASideThatTookABoxDrawsAgainOtherwiseTheTurnPasses)
{
    EXPECT_EQ(turnAfterLine(PlayerTurn::player1, true), PlayerTurn::player1);
    EXPECT_EQ(turnAfterLine(PlayerTurn::player1, false), PlayerTurn::player2);
    EXPECT_EQ(turnAfterLine(PlayerTurn::player2, true), PlayerTurn::player2);
    EXPECT_EQ(turnAfterLine(PlayerTurn::player2, false), PlayerTurn::player1);
}

TEST(BoardRules, ClearingAMatchEmptiesTheBoardAndTheScoresOnly)
{
    MatchRecord r;
    drawAround(r, 1, 1);
    r.Box[1][1] = 1;
    r.score1 = 3;
    r.score2 = -1;
    // Set to player2 so that a reset to player1 would be noticed.
    r.mTurn = PlayerTurn::player2;
    ASSERT_FALSE(boardIsClear(r));
    clearMatch(r);
    EXPECT_TRUE(boardIsClear(r));
    EXPECT_EQ(r.score1, 0);
    EXPECT_EQ(r.score2, 0);
    EXPECT_EQ(r.mTurn, PlayerTurn::player2) << "whose turn it is belongs to the next match's start";
    EXPECT_EQ(drawnLines(r), 0);
}

TEST(BoardRules, SpecialBoxesGoOnOpenPlainBoxesTheFirstPlacedHolding2)
{
    struct Case {
        const char* name;
        std::vector<BoxAt> taken;  // boxes already taken before the placement
        std::vector<int> picks;    // row, column, row, column...
        std::vector<BoxAt> placed; // in the order placed
    };
    // In the second case (1,1) comes up three times but is used once, so four boxes need six pairs
    // of draws.
    const Case cases[] = {
        {"four draws, four boxes", {}, {0, 0, 4, 4, 2, 3, 1, 0}, {{0, 0}, {4, 4}, {2, 3}, {1, 0}}},
        {"a box drawn twice is drawn again", {}, {1, 1, 1, 1, 3, 2, 1, 1, 0, 4, 2, 2}, {{1, 1}, {3, 2}, {0, 4}, {2, 2}}},
        {"a taken box is drawn again", {{0, 0}}, {0, 0, 0, 1, 0, 2, 0, 3, 0, 4}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}},
    };
    for (const auto& k : cases) {
        Board b;
        for (auto [r, c] : k.taken) b.Box[r][c] = 1;
        std::size_t next = 0;
        // Row and column come from separate calls, row first. The 0 returned once the list runs
        // out keeps the lambda from reading past its end.
        placeSpecialBoxes(b, [&](int n) {
            EXPECT_EQ(n, Board::kBoxes);
            return next < k.picks.size() ? k.picks[next++] : 0;
        });
        EXPECT_EQ(next, k.picks.size()) << k.name << ": every draw used, no more";
        for (std::size_t i = 0; i < k.placed.size(); ++i)
            EXPECT_EQ(b.Box[k.placed[i].row][k.placed[i].col], i == 0 ? 2 : 3) << k.name << " box " << i;
        EXPECT_EQ(specialBoxes(b).size(), 4u) << k.name;
    }
}

TEST(BoardRules, ABoardWithFewerOpenBoxesThanSpecialOnesGetsOneOnEachAndTheMarkersFollowReadingOrder)
{
    Board b;
    for (auto& row : b.Box)
        for (auto& v : row) v = 1;
    b.Box[3][1] = 0;
    b.Box[0][4] = 0;
    // The draws walk the board in reading order, one box per row-and-column pair.
    int cell = 0;
    // Both draws of a pair must see the same cell, so cell moves on only after the column. Cell 16
    // gives row 16 / 5 = 3 and column 16 % 5 = 1, and the counter then stands at 17 = 3 x 5 + 2.
    bool rowNext = true;
    placeSpecialBoxes(b, [&](int) {
        const int v = rowNext ? (cell / Board::kBoxes) % Board::kBoxes : cell++ % Board::kBoxes;
        rowNext = !rowNext;
        return v;
    });
    EXPECT_EQ(cell, 3 * Board::kBoxes + 2) << "the walk stops at the second open box, (3, 1)";
    const auto boxes = specialBoxes(b);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].row, 0);
    EXPECT_EQ(boxes[0].col, 4);
    EXPECT_EQ(boxes[1].row, 3);
    EXPECT_EQ(boxes[1].col, 1);

    Board full;
    for (auto& row : full.Box)
        for (auto& v : row) v = 1;
    // With no open box the callback must not be called even once, so a call fails the test by
    // itself.
    placeSpecialBoxes(full, [](int) -> int {
        ADD_FAILURE() << "no open box: nothing to draw";
        return 0;
    });
    EXPECT_TRUE(specialBoxes(full).empty());
}
