/*
 * Chooses a line for a greedy player by counting the drawn sides of boxes, and leaves the drawing
 * to a subclass. decide runs the queries in order of preference and passes the result to
 * checkLineDrawHor or checkLineDrawVer. Boxes travel between the steps as texts such as "2,3",
 * which readNumbers takes apart again. The queries share scratch fields, so each call overwrites
 * what the one before it left there.
 */
#include "ai/opponent/MoveChoice.h"

#include <algorithm>
#include <charconv>

#include "core/board/Board.h"
#include "core/board/BoardRules.h"
#include "platform/engine/Random.h"

namespace {

// Must cover kBoxes * kBoxes, because getEmptyBoxCount indexes into value without growing it.
constexpr int kBoxTexts = 36;

std::string boxText(int row, int col)
{
    return std::to_string(row) + "," + std::to_string(col);
}

// Reads the decimal numbers of a text such as "2,3" or "1,2,3"; false unless there are
// exactly as many as asked for.
bool readNumbers(const std::string& text, int* out, int count)
{
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < count; ++i) {
        auto [next, ec] = std::from_chars(p, end, out[i]);
        // Fails when no digit stands at p or the number does not fit an int.
        if (ec != std::errc()) return false;
        p = next;
        if (i + 1 < count) {
            if (p == end || *p != ',') return false;
            ++p;
        }
    }
    return p == end;
}

}  // namespace

// Keeps a reference, so the board must outlive this object, and lines drawn on it later show up in
// the queries.
MoveChoice::MoveChoice(Board& board) : value(kBoxTexts), m_board(board) {}

bool MoveChoice::checkLineNotDrawHor(int row, int col) const
{
    return m_board.LineH[row][col] == 0;
}

bool MoveChoice::checkLineNotDrawVer(int row, int col) const
{
    return m_board.LineV[row][col] == 0;
}

int MoveChoice::numberOfLineInBox(int row, int col)
{
    num = sidesDrawn(m_board, row, col);
    return num;
}

bool MoveChoice::CheckThreeLineInBox(int row, int col)
{
    return numberOfLineInBox(row, col) == 3;
}

std::string MoveChoice::boxCreateCheck()
{
    // Taken boxes are skipped, and the first box in row order with three sides wins.
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c)
            if (m_board.Box[r][c] != 1 && CheckThreeLineInBox(r, c)) return boxText(r, c);
    return "null";
}

int MoveChoice::getEmptyBoxCount()
{
    counter = 0;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c)
            if (numberOfLineInBox(r, c) == 0) value[static_cast<std::size_t>(counter++)] = boxText(r, c);
    return counter;
}

std::string MoveChoice::minimumLineOnBox()
{
    min = 4;
    tempMin = 4;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            int count = numberOfLineInBox(r, c);
            min = std::min(min, count);
            // True only when a box beats the lowest count so far, so on a tie str keeps the
            // earlier box.
            if (min != tempMin) {
                tempMin = min;
                str = std::to_string(count) + "," + boxText(r, c);
            }
        }
    return str;
}

// Looks across the given side: 0 top, 1 left, 2 bottom, 3 right. On the board's edge there is no
// box to count, so the edge line itself decides.
int MoveChoice::neighbourCount(int row, int col, int side)
{
    const int last = Board::kBoxes - 1;
    // An edge line weighs like a neighbour: 4 once drawn, 0 while free.
    switch (side) {
    case 0: return row > 0 ? numberOfLineInBox(row - 1, col) : (m_board.LineH[0][col] != 0 ? 4 : 0);
    case 1: return col > 0 ? numberOfLineInBox(row, col - 1) : (m_board.LineV[row][0] != 0 ? 4 : 0);
    case 2: return row < last ? numberOfLineInBox(row + 1, col) : (m_board.LineH[last + 1][col] != 0 ? 4 : 0);
    default: return col < last ? numberOfLineInBox(row, col + 1) : (m_board.LineV[row][last + 1] != 0 ? 4 : 0);
    }
}

int MoveChoice::minimumLineOnBoxOnPos(int row, int col)
{
    chota.fill(0);
    pos = 0;
    for (int side = 0; side < 4; ++side) chota[static_cast<std::size_t>(side)] = neighbourCount(row, col, side);
    // Starting from a free side matters: otherwise pos could rest on a drawn side with a low
    // count, and no free side would beat it.
    for (int side = 0; side < 4; ++side)
        if (!sideDrawn(m_board, row, col, side)) {
            pos = side;
            break;
        }
    for (int i = 0; i < 4; ++i)
        if (chota[static_cast<std::size_t>(i)] < chota[static_cast<std::size_t>(pos)] && !sideDrawn(m_board, row, col, i)) pos = i;
    return pos;
}

int MoveChoice::getFillCountHori() const
{
    int n = 0;
    for (auto& row : m_board.LineH)
        for (int v : row) n += v != 0;
    return n;
}

int MoveChoice::getFillCountVer() const
{
    int n = 0;
    for (auto& row : m_board.LineV)
        for (int v : row) n += v != 0;
    return n;
}

void MoveChoice::drawSide(int row, int col, int side)
{
    switch (side) {
    case 0: checkLineDrawHor(row, col); break;
    case 1: checkLineDrawVer(row, col); break;
    case 2: checkLineDrawHor(row + 1, col); break;
    default: checkLineDrawVer(row, col + 1); break;
    }
}

// Draws at most one line and may draw none, for instance when the lowest count is 3 or 4.
void MoveChoice::decide(Random& random)
{
    int rcNum[3] = {};
    rc = boxCreateCheck();
    if (rc != "null") {
        if (!readNumbers(rc, rcNum, 2)) return;
        int r = rcNum[0], c = rcNum[1];
        // The missing side, looked for top, left, right and then bottom.
        if (checkLineNotDrawHor(r, c)) checkLineDrawHor(r, c);
        else if (checkLineNotDrawVer(r, c)) checkLineDrawVer(r, c);
        else if (checkLineNotDrawVer(r, c + 1)) checkLineDrawVer(r, c + 1);
        else if (checkLineNotDrawHor(r + 1, c)) checkLineDrawHor(r + 1, c);
        return;
    }

    int k = getEmptyBoxCount();
    if (k >= 1) {
        // Bounded by k, as texts further on in value are left from earlier boards.
        int pick = random.range(0, k);
        if (!readNumbers(value[static_cast<std::size_t>(pick)], rcNum, 2)) return;
        drawSide(rcNum[0], rcNum[1], minimumLineOnBoxOnPos(rcNum[0], rcNum[1]));
        return;
    }

    rc = minimumLineOnBox();
    if (rc == "null" || !readNumbers(rc, rcNum, 3)) return;
    int m = rcNum[0], r = rcNum[1], c = rcNum[2];
    if (m != 1 && m != 2) return;
    int s = minimumLineOnBoxOnPos(r, c);
    // minimumLineOnBoxOnPos answers 0 for a box with no free side, so the side is tested before it
    // is drawn.
    if (!sideDrawn(m_board, r, c, s)) drawSide(r, c, s);
}
