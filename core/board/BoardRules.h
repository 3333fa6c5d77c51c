#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/board/Board.h"
#include "core/board/MatchRecord.h"
#include "core/board/PlayerTurn.h"

// The rules of the board as plain functions: which lines a box has, which boxes a line
// closes, what a box is worth, whose turn follows a line. The match controllers, the
// computer players and any search over boards all ask these, so they cannot disagree.

// A line's orientation, numbered as the online line message numbers it.
enum class LineKind : std::int32_t { Vertical = 0, Horizontal = 1 };

struct Line {
    LineKind kind = LineKind::Horizontal;
    int row = 0;
    int col = 0;
};

// The sides of a box, in the order the game looks at them: top, left, bottom, right.
enum BoxSide : int { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };

bool lineExists(Line line);
// Reads a line control's grid address, "row,col" in decimal, into a line of that kind.
// False, leaving out alone, unless the text names a line on the board.
bool readGridAddress(const std::string& rc, LineKind kind, Line& out);
// The line on one side of box (row, col).
Line sideOf(int row, int col, int side);
std::int32_t lineValue(const Board& board, Line line);
std::int32_t& lineValue(Board& board, Line line);
bool lineFree(const Board& board, Line line);

// Whether a side of the box has a line, requested or drawn.
bool sideDrawn(const Board& board, int row, int col, int side);
int sidesDrawn(const Board& board, int row, int col);
// All four sides have lines.
bool boxClosed(const Board& board, int row, int col);
// Closed but not yet taken: the box goes to whoever drew its last side.
bool boxToTake(const Board& board, int row, int col);
// The boxes that lie on either side of a line: one on the border, two inside. Returns how
// many were written to rows and cols.
int boxesBeside(Line line, int rows[2], int cols[2]);
// How many boxes drawing this free line would close.
int boxesClosedBy(const Board& board, Line line);

int takenBoxes(const Board& board);
bool allBoxesTaken(const Board& board);
int drawnLines(const Board& board);

// What a box is worth. The special markers go down in reading order of their boxes, so the
// first special box is the bomb and the others are power boxes.
enum class BoxKind { Plain, Bomb, Power };
BoxKind kindOfMarker(int markerIndex);
int pointsOf(BoxKind kind);
// The worth of every box of a board whose special boxes are still open (codes 2 and 3).
struct BoxValues {
    int points[Board::kBoxes][Board::kBoxes] = {};
};
BoxValues boxValuesOf(const Board& board);

// The special boxes of a match and their markers. A match has four special boxes, or as many
// as there are open plain boxes when fewer. Each is placed by drawing a row and then a column
// with pick(n), a uniform whole number from 0 to n - 1, again until the box drawn is open and
// plain; the first placed holds 2, the others 3.
constexpr int kSpecialBoxes = 4;
void placeSpecialBoxes(Board& board, const std::function<int(int)>& pick);
struct BoxAt {
    int row = 0;
    int col = 0;
};
// The boxes still holding 2 or 3, in reading order. Marker i of the match stands on the i-th,
// and their number is the match's marker count (pCount), whether or not a screen has a marker
// to show for each: a missing marker leaves its box plain to look at, never moves the others.
std::vector<BoxAt> specialBoxes(const Board& board);

PlayerTurn otherSide(PlayerTurn side);
// A side that took a box draws again; otherwise the turn passes.
PlayerTurn turnAfterLine(PlayerTurn mover, bool tookBox);

// Every line free and every box open and plain.
void clearBoard(Board& board);
bool boardIsClear(const Board& board);
// The board and the scores, ready for the next match.
void clearMatch(MatchRecord& record);
