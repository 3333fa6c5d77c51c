/*
 * Checks the board rules as plain functions on a board value, without an engine. The tests write
 * cells directly into a new board and rely on it starting out empty. In these positions a line
 * holds 0 when free, 1 when requested and 2 when drawn, and a box holds 1 once taken, or 2 or 3
 * when it is special.
 */
#include <gtest/gtest.h>

#include "core/board/BoardRules.h"

namespace {

// Draws the sides of box (r, c) but for skipSide; the default -1 matches no side, so all four are
// drawn. Neighbours share a line, so two boxes waiting for the same line must both skip it.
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
    lineValue(b, sideOf(3, 3, kTop)) = 1;
    EXPECT_EQ(sidesDrawn(b, 3, 3), 4);
    EXPECT_TRUE(boxToTake(b, 3, 3));
    b.Box[3][3] = 1;
    EXPECT_FALSE(boxToTake(b, 3, 3));
    EXPECT_EQ(takenBoxes(b), 1);
    EXPECT_FALSE(allBoxesTaken(b));
}

TEST(BoardRules, TheFirstSpecialBoxInReadingOrderIsTheBombWhateverItsCode)
{
    Board b;
    // Read row by row, (0,3) comes before (1,0). It is therefore worth -1 although it holds 3, and
    // the box holding 2 counts as a power box.
    b.Box[0][3] = 3;
    b.Box[1][0] = 2;
    b.Box[4][4] = 3;
    b.Box[2][2] = 3;
    const BoxValues v = boxValuesOf(b);
    EXPECT_EQ(v.points[0][3], -1);
    EXPECT_EQ(v.points[1][0], 2);
    EXPECT_EQ(v.points[2][2], 2);
    EXPECT_EQ(v.points[4][4], 2);
    // 21 plain boxes give 21, three power boxes give 6 and the bomb takes 1: 21 + 6 - 1 = 26.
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
    r.mTurn = PlayerTurn::player2;
    ASSERT_FALSE(boardIsClear(r));
    clearMatch(r);
    EXPECT_TRUE(boardIsClear(r));
    EXPECT_EQ(r.score1, 0);
    EXPECT_EQ(r.score2, 0);
    EXPECT_EQ(r.mTurn, PlayerTurn::player2) << "whose turn it is belongs to the next match's start";
    EXPECT_EQ(drawnLines(r), 0);
}
