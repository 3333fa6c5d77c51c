/*
 * Answers questions about a board of dots, lines and boxes, and holds the rules for points, turns,
 * special boxes and clearing. Box questions are built on line questions: a box and side number
 * become a line, the line's cell is read, and the sides found are counted. The functions keep no
 * state of their own, working only on the board or record passed in. Most trust their row and
 * column, so an address from text should first pass through readGridAddress.
 */
#include "core/board/BoardRules.h"

#include <charconv>

namespace {

// Reads the range from up to, but not including, to, and succeeds only if the number fills all of
// it: "2x" stops early and fails, as do an empty range and a value too big for int.
bool parseInt(const std::string& s, std::size_t from, std::size_t to, int& out)
{
    if (from >= to) return false;
    auto [p, ec] = std::from_chars(s.data() + from, s.data() + to, out);
    return ec == std::errc() && p == s.data() + to;
}

}  // namespace

bool lineExists(Line line)
{
    if (line.kind == LineKind::Vertical)
        return line.row >= 0 && line.row < Board::kBoxes && line.col >= 0 && line.col < Board::kDots;
    return line.row >= 0 && line.row < Board::kDots && line.col >= 0 && line.col < Board::kBoxes;
}

bool readGridAddress(const std::string& rc, LineKind kind, Line& out)
{
    // With "2,5" a vertical line is accepted, but a horizontal one is refused because its columns
    // end at 4. On failure out keeps its old value.
    const auto comma = rc.find(',');
    Line line{kind, 0, 0};
    if (comma == std::string::npos || !parseInt(rc, 0, comma, line.row) ||
        !parseInt(rc, comma + 1, rc.size(), line.col) || !lineExists(line))
        return false;
    out = line;
    return true;
}

// Neighbouring boxes share lines: the right side of box (2,3) is vertical line (2,4), which is
// also the left side of box (2,4).
Line sideOf(int row, int col, int side)
{
    switch (side) {
    case kTop: return {LineKind::Horizontal, row, col};
    case kLeft: return {LineKind::Vertical, row, col};
    case kBottom: return {LineKind::Horizontal, row + 1, col};
    default: return {LineKind::Vertical, row, col + 1};
    }
}

std::int32_t lineValue(const Board& board, Line line)
{
    return line.kind == LineKind::Vertical ? board.LineV[line.row][line.col] : board.LineH[line.row][line.col];
}

std::int32_t& lineValue(Board& board, Line line)
{
    return line.kind == LineKind::Vertical ? board.LineV[line.row][line.col] : board.LineH[line.row][line.col];
}

bool lineFree(const Board& board, Line line)
{
    return lineValue(board, line) == 0;
}

bool sideDrawn(const Board& board, int row, int col, int side)
{
    // A requested line (1) counts as drawn here, since anything but 0 is not free.
    return !lineFree(board, sideOf(row, col, side));
}

int sidesDrawn(const Board& board, int row, int col)
{
    int n = 0;
    for (int side = 0; side < 4; ++side) n += sideDrawn(board, row, col, side) ? 1 : 0;
    return n;
}

bool boxClosed(const Board& board, int row, int col)
{
    return sidesDrawn(board, row, col) == 4;
}

bool boxToTake(const Board& board, int row, int col)
{
    // Comparing with 1 rather than 0 lets closed special boxes (2 or 3) be taken too.
    return board.Box[row][col] != 1 && boxClosed(board, row, col);
}

// Fills rows and cols and returns how many entries are valid: two for an inner line, one on the
// edge. Horizontal line (0,2) has only box (0,2), as row -1 is dropped.
int boxesBeside(Line line, int rows[2], int cols[2])
{
    int n = 0;
    auto add = [&](int r, int c) {
        if (r < 0 || c < 0 || r >= Board::kBoxes || c >= Board::kBoxes) return;
        rows[n] = r;
        cols[n] = c;
        ++n;
    };
    if (line.kind == LineKind::Horizontal) {
        add(line.row - 1, line.col);
        add(line.row, line.col);
    } else {
        add(line.row, line.col - 1);
        add(line.row, line.col);
    }
    return n;
}

int boxesClosedBy(const Board& board, Line line)
{
    // The line must be free for the count below to hold: a neighbour with three sides drawn then
    // lacks exactly this one.
    if (!lineExists(line) || !lineFree(board, line)) return 0;
    int rows[2], cols[2];
    const int n = boxesBeside(line, rows, cols);
    int closed = 0;
    for (int i = 0; i < n; ++i) closed += sidesDrawn(board, rows[i], cols[i]) == 3 ? 1 : 0;
    return closed;
}

int takenBoxes(const Board& board)
{
    int n = 0;
    for (auto& row : board.Box)
        for (auto v : row) n += v == 1;
    return n;
}

bool allBoxesTaken(const Board& board)
{
    return takenBoxes(board) == Board::kBoxes * Board::kBoxes;
}

int drawnLines(const Board& board)
{
    int n = 0;
    for (auto& row : board.LineV)
        for (auto v : row) n += v != 0;
    for (auto& row : board.LineH)
        for (auto v : row) n += v != 0;
    return n;
}

BoxKind kindOfMarker(int markerIndex)
{
    return markerIndex == 0 ? BoxKind::Bomb : BoxKind::Power;
}

int pointsOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Bomb: return -1;
    case BoxKind::Power: return 2;
    default: return 1;
    }
}

BoxValues boxValuesOf(const Board& board)
{
    BoxValues values;
    int marker = 0;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            const auto code = board.Box[r][c];
            const bool special = code == 2 || code == 3;
            // The marker number advances only on open special boxes, in row-major order, so the
            // first one found is worth -1 and later ones 2. A taken box reads 1 and is no longer
            // counted, which shifts the numbers of those after it.
            values.points[r][c] = pointsOf(special ? kindOfMarker(marker++) : BoxKind::Plain);
        }
    return values;
}

void placeSpecialBoxes(Board& board, const std::function<int(int)>& pick)
{
    int open = 0;
    for (auto& row : board.Box)
        for (std::int32_t v : row) open += v == 0;
    // Capping at the open boxes keeps the loop from hunting for a place that does not exist. It
    // still relies on pick reaching an open box sooner or later, as unusable picks are simply
    // drawn again.
    const int wanted = open < kSpecialBoxes ? open : kSpecialBoxes;
    for (int placed = 0; placed < wanted;) {
        const int r = pick(Board::kBoxes);
        const int c = pick(Board::kBoxes);
        if (r < 0 || r >= Board::kBoxes || c < 0 || c >= Board::kBoxes || board.Box[r][c] != 0) continue;
        // The 2 marks the first box placed, not the bomb: with 2 at (3,1) and 3 at (0,4), the bomb
        // is (0,4), which comes first in row order.
        board.Box[r][c] = placed == 0 ? 2 : 3;
        ++placed;
    }
}

std::vector<BoxAt> specialBoxes(const Board& board)
{
    std::vector<BoxAt> boxes;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c)
            if (board.Box[r][c] == 2 || board.Box[r][c] == 3) boxes.push_back({r, c});
    return boxes;
}

PlayerTurn otherSide(PlayerTurn side)
{
    return side == PlayerTurn::player1 ? PlayerTurn::player2 : PlayerTurn::player1;
}

PlayerTurn turnAfterLine(PlayerTurn mover, bool tookBox)
{
    return tookBox ? mover : otherSide(mover);
}

void clearBoard(Board& board)
{
    board = Board{};
}

bool boardIsClear(const Board& board)
{
    for (auto& row : board.LineV)
        for (auto v : row)
            if (v != 0) return false;
    for (auto& row : board.LineH)
        for (auto v : row)
            if (v != 0) return false;
    for (auto& row : board.Box)
        for (auto v : row)
            if (v != 0) return false;
    return true;
}

void clearMatch(MatchRecord& record)
{
    // Only lines, boxes and the two scores are reset; anything else in the record keeps its value.
    clearBoard(record);
    record.score1 = 0;
    record.score2 = 0;
}
