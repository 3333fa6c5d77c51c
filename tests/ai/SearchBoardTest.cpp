/*
 * Checks the search's board against the plain rule functions, which serve as the reference. Random
 * games are drawn line by line on both, and sides, closing counts, scores and turn must agree
 * after a move; taking the moves back must then restore the start. The tables of neighbouring
 * boxes and lines and the mask of three-sided boxes are checked in the same spirit. Two small
 * hand-made positions pin down what special boxes are worth and how a closed box affects score and
 * turn. Box b is row b / 5, column b % 5 throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ai/search/RandomBoards.h"
#include "ai/search/SearchBoard.h"

namespace {

// A failed ASSERT returns from this helper, not from the test that called it.
void expectSame(const SearchBoard& s, const Board& board, PlayerTurn turn, int score1, int score2)
{
    for (int b = 0; b < 25; ++b) ASSERT_EQ(s.sides(b), sidesDrawn(board, b / 5, b % 5)) << "box " << b;
    for (int i = 0; i < SearchBoard::kLines; ++i) {
        const Line line = SearchBoard::lineAt(i);
        ASSERT_EQ(s.drawn(i), !lineFree(board, line)) << "line " << i;
        // Closing counts are compared for free lines, since a line already drawn has nothing left
        // to close.
        if (!s.drawn(i)) {
            ASSERT_EQ(s.closes(i), boxesClosedBy(board, line)) << "line " << i;
        }
    }
    ASSERT_EQ(s.toMove(), turn);
    ASSERT_EQ(s.score(PlayerTurn::player1), score1);
    ASSERT_EQ(s.score(PlayerTurn::player2), score2);
}

TEST(SearchBoard, LineNumbersRoundTrip)
{
    // Going from number to line and back shows that no two numbers name the same line.
    for (int i = 0; i < SearchBoard::kLines; ++i) {
        const Line line = SearchBoard::lineAt(i);
        ASSERT_TRUE(lineExists(line));
        ASSERT_EQ(SearchBoard::lineIndex(line), i);
    }
}

// Whole random games played on the match board through the rule functions and on the
// search board side by side; then every move is taken back.
// The geometry worked out at compile time is the board rules' own: the boxes beside every
// line, in the rules' order, and the four sides of every box; and the boxes with three
// sides are the ones the search may take.
TEST(SearchBoard, GeometryIsTheRulesOwn)
{
    for (int i = 0; i < SearchBoard::kLines; ++i) {
        int rows[2], cols[2];
        const int n = boxesBeside(SearchBoard::lineAt(i), rows, cols);
        const auto& two = SearchBoard::boxesOf(i);
        // A line on the border has one box beside it, so n is 1 and the second slot must hold
        // kNoBox. A box in row 2, column 1 has the number 2 * 5 + 1 = 11.
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(two[static_cast<std::size_t>(k)], k < n ? rows[k] * Board::kBoxes + cols[k] : SearchBoard::kNoBox)
                << "line " << i;
    }
    for (int b = 0; b < SearchBoard::kBoxCount; ++b)
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(SearchBoard::linesOf(b)[static_cast<std::size_t>(side)],
                      SearchBoard::lineIndex(sideOf(b / Board::kBoxes, b % Board::kBoxes, side)))
                << "box " << b << " side " << side;
    std::mt19937 rng(9);
    // The values come from a plain board although the boxes are special: the checks below look at
    // sides, not points.
    SearchBoard s(boardWithRandomSpecials(rng), boxValuesOf(Board{}), PlayerTurn::player1);
    std::vector<int> order(SearchBoard::kLines);
    for (int i = 0; i < SearchBoard::kLines; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (int step = 0; step < SearchBoard::kLines; ++step) {
        s.play(order[static_cast<std::size_t>(step)]);
        // Bit b stands for box b. A box enters the mask with its third side and must leave it with
        // the fourth; in the undo loop it goes the other way round.
        std::uint32_t three = 0;
        for (int b = 0; b < SearchBoard::kBoxCount; ++b)
            if (s.sides(b) == 3) three |= 1u << b;
        ASSERT_EQ(s.threeSided(), three) << "after " << step + 1 << " lines";
    }
    for (int step = SearchBoard::kLines; step > 0; --step) {
        s.undo();
        std::uint32_t three = 0;
        for (int b = 0; b < SearchBoard::kBoxCount; ++b)
            if (s.sides(b) == 3) three |= 1u << b;
        ASSERT_EQ(s.threeSided(), three) << "undone to " << step - 1 << " lines";
    }
}

TEST(SearchBoard, AgreesWithTheRulesOnRandomGames)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        Board board = boardWithRandomSpecials(rng);
        // Read before the first move, because taking a box below overwrites its marker in
        // board.Box with 1, and its worth could no longer be worked out from that.
        const BoxValues values = boxValuesOf(board);
        SearchBoard s(board, values, PlayerTurn::player1);
        const SearchBoard start = s;
        PlayerTurn turn = PlayerTurn::player1;
        int score[2] = {0, 0};
        std::vector<int> order(SearchBoard::kLines);
        for (int i = 0; i < SearchBoard::kLines; ++i) order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), rng);
        for (int line : order) {
            const Line l = SearchBoard::lineAt(line);
            // Has to be asked while the line is still free; the next statement draws it.
            const int expectClosed = boxesClosedBy(board, l);
            lineValue(board, l) = 2;
            int points = 0;
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c)
                    if (boxToTake(board, r, c)) {
                        points += values.points[r][c];
                        // Marks the box as taken, so that it isn't counted again after a later
                        // line.
                        board.Box[r][c] = 1;
                    }
            score[static_cast<int>(turn)] += points;
            // The turn hangs on whether a box closed, not on the points: closing the bomb (-1) and
            // a plain box (1) with one line gives 0 points and still keeps the turn.
            turn = turnAfterLine(turn, expectClosed > 0);
            ASSERT_EQ(s.play(line), points);
            expectSame(s, board, turn, score[0], score[1]);
        }
        ASSERT_TRUE(s.over());
        ASSERT_TRUE(allBoxesTaken(board));
        // One undo per line played, so the board must come back to the copy taken before the first
        // move.
        for (int i = 0; i < SearchBoard::kLines; ++i) s.undo();
        ASSERT_EQ(s.drawnMask(), start.drawnMask());
        for (int b = 0; b < 25; ++b) ASSERT_EQ(s.sides(b), start.sides(b));
        ASSERT_EQ(s.score(PlayerTurn::player1), 0);
        ASSERT_EQ(s.score(PlayerTurn::player2), 0);
        ASSERT_EQ(s.toMove(), PlayerTurn::player1);
    }
}

// The worth of the special boxes follows the marker order: the first special box in
// reading order is the bomb, whatever its code.
TEST(SearchBoard, BoxWorthFollowsMarkerOrder)
{
    // In reading order the special boxes are 3, 5, 11 and 24. Box 3 comes first and is worth -1,
    // while box 24 carries the same code and is worth 2.
    Board board;
    board.Box[0][3] = 3;
    board.Box[2][1] = 2;
    board.Box[4][4] = 3;
    board.Box[1][0] = 2;
    const SearchBoard s(board, boxValuesOf(board), PlayerTurn::player2);
    EXPECT_EQ(s.value(3), -1);
    EXPECT_EQ(s.value(5), 2);
    EXPECT_EQ(s.value(11), 2);
    EXPECT_EQ(s.value(24), 2);
    EXPECT_EQ(s.value(0), 1);
}

// Requested lines count as drawn; a closed box scores for the mover and keeps the turn.
TEST(SearchBoard, ClosingABoxKeepsTheTurn)
{
    // Top, left and bottom of box 0 are set, one as 1 and two as 2, so the vertical line to its
    // right closes it.
    Board board;
    board.LineH[0][0] = 1;
    board.LineV[0][0] = 2;
    board.LineH[1][0] = 2;
    // The scores start at 3 and 4, so one plain box takes player2 from 4 to 5.
    SearchBoard s(board, boxValuesOf(board), PlayerTurn::player2, 3, 4);
    const int right = SearchBoard::lineIndex({LineKind::Vertical, 0, 1});
    EXPECT_EQ(s.closes(right), 1);
    EXPECT_EQ(s.play(right), 1);
    EXPECT_EQ(s.toMove(), PlayerTurn::player2);
    EXPECT_EQ(s.score(PlayerTurn::player2), 5);
    EXPECT_TRUE(s.taken(0));
    // This line lies between boxes 1 and 2. Box 1 has one side drawn, the one it shares with box
    // 0, and box 2 has none.
    EXPECT_TRUE(s.givesBox(SearchBoard::lineIndex({LineKind::Vertical, 0, 2})) == false);
    // Closes nothing, which passes the turn to player1. The two undos then have to restore both
    // the turn and the score of 4.
    s.play(SearchBoard::lineIndex({LineKind::Horizontal, 1, 1}));
    EXPECT_EQ(s.toMove(), PlayerTurn::player1);
    s.undo();
    s.undo();
    EXPECT_EQ(s.score(PlayerTurn::player2), 4);
    EXPECT_EQ(s.toMove(), PlayerTurn::player2);
    EXPECT_FALSE(s.drawn(right));
}

}  // namespace
