/*
 * Keeps the drawn mask, side counts, three-sided set, scores and turn in step as lines are drawn
 * and taken back. The constructor reads them once from the match board; after that play() changes
 * only what the line touches and pushes an Undo, which undo() pops in reverse order.
 */
#include "ai/search/SearchBoard.h"

namespace {

constexpr int kHorizontal = Board::kDots * Board::kBoxes;

}  // namespace

int SearchBoard::lineIndex(Line line)
{
    if (line.kind == LineKind::Horizontal) return line.row * Board::kBoxes + line.col;
    return kHorizontal + line.row * Board::kDots + line.col;
}

// The reverse of lineIndex(): 37 is past the 30 horizontal lines, 37 - 30 = 7, so row 1, column 1,
// and 30 + 1 * 6 + 1 gives 37 again.
Line SearchBoard::lineAt(int index)
{
    if (index < kHorizontal) return {LineKind::Horizontal, index / Board::kBoxes, index % Board::kBoxes};
    index -= kHorizontal;
    return {LineKind::Vertical, index / Board::kDots, index % Board::kDots};
}

SearchBoard::SearchBoard(const Board& board, const BoxValues& values, PlayerTurn toMove, int score1, int score2)
    : m_score{score1, score2}, m_turn(toMove)
{
    for (int i = 0; i < kLines; ++i)
        if (!lineFree(board, lineAt(i))) {
            m_drawn |= std::uint64_t{1} << i;
            ++m_drawnCount;
        }
    for (int b = 0; b < kBoxCount; ++b) {
        const int r = b / Board::kBoxes, c = b % Board::kBoxes;
        m_sides[static_cast<std::size_t>(b)] = static_cast<std::int8_t>(sidesDrawn(board, r, c));
        if (m_sides[static_cast<std::size_t>(b)] == 3) m_three |= 1u << b;
        m_values[static_cast<std::size_t>(b)] = static_cast<std::int8_t>(values.points[r][c]);
    }
    m_undo.reserve(kLines);
}

int SearchBoard::freeLineList(std::array<std::int8_t, kLines>& out) const
{
    int n = 0;
    for (int i = 0; i < kLines; ++i)
        if (!drawn(i)) out[static_cast<std::size_t>(n++)] = static_cast<std::int8_t>(i);
    return n;
}

// The line must be free, as this is not checked: a second draw would count its sides twice.
int SearchBoard::play(int line)
{
    Undo u{static_cast<std::int8_t>(line), 0, 0, m_turn};
    m_drawn |= std::uint64_t{1} << line;
    ++m_drawnCount;
    for (auto b : boxesOf(line)) {
        if (b == kNoBox) continue;
        const int now = ++m_sides[static_cast<std::size_t>(b)];
        if (now == 3) m_three |= 1u << b;
        if (now == 4) {
            m_three &= ~(1u << b);
            ++u.closed;
            u.points = static_cast<std::int8_t>(u.points + m_values[static_cast<std::size_t>(b)]);
        }
    }
    m_score[m_turn == PlayerTurn::player1 ? 0 : 1] += u.points;
    // The turn depends on boxes closed, not on points, so a box worth 0 still counts as taken.
    m_turn = turnAfterLine(m_turn, u.closed > 0);
    m_undo.push_back(u);
    return u.points;
}

void SearchBoard::undo()
{
    if (m_undo.empty()) return;
    const Undo u = m_undo.back();
    m_undo.pop_back();
    m_turn = u.turn;
    // The turn is restored first, so the points come off the side that scored them.
    m_score[m_turn == PlayerTurn::player1 ? 0 : 1] -= u.points;
    for (auto b : boxesOf(u.line)) {
        if (b == kNoBox) continue;
        const int now = --m_sides[static_cast<std::size_t>(b)];
        // Back at three sides, the box was closed by this line and can be taken again.
        if (now == 3) m_three |= 1u << b;
        else m_three &= ~(1u << b);
    }
    m_drawn &= ~(std::uint64_t{1} << u.line);
    --m_drawnCount;
}
