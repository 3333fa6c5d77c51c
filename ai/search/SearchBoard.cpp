/*
 * Holds a match position in a form that a search can step forwards and back through cheaply. The
 * constructor reads the full board once; after that, play and undo change only what a single line
 * touches, finding the neighbouring boxes through lookup tables. closes, pointsFor and givesBox
 * predict a move from the current side counts, so they only make sense for a line that is still
 * free. Each play pushes the record that undo pops, so moves come back in reverse order.
 */
#include "ai/search/SearchBoard.h"

namespace {

constexpr int kHorizontal = Board::kDots * Board::kBoxes;

struct Tables {
    std::array<std::array<std::int8_t, 2>, SearchBoard::kLines> boxesOf{};
    std::array<std::array<std::int8_t, 4>, SearchBoard::kBoxCount> linesOf{};

    Tables()
    {
        for (int i = 0; i < SearchBoard::kLines; ++i) {
            int rows[2], cols[2];
            const int n = boxesBeside(SearchBoard::lineAt(i), rows, cols);
            boxesOf[static_cast<std::size_t>(i)] = {SearchBoard::kNoBox, SearchBoard::kNoBox};
            for (int k = 0; k < n; ++k)
                boxesOf[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] =
                    static_cast<std::int8_t>(rows[k] * Board::kBoxes + cols[k]);
        }
        for (int b = 0; b < SearchBoard::kBoxCount; ++b)
            for (int side = 0; side < 4; ++side)
                linesOf[static_cast<std::size_t>(b)][static_cast<std::size_t>(side)] =
                    static_cast<std::int8_t>(SearchBoard::lineIndex(sideOf(b / Board::kBoxes, b % Board::kBoxes, side)));
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

}  // namespace

int SearchBoard::lineIndex(Line line)
{
    if (line.kind == LineKind::Horizontal) return line.row * Board::kBoxes + line.col;
    // Vertical numbers follow the 30 horizontal ones, six to a row: row 2, column 3 gives 30 + 12
    // + 3 = 45. lineAt(45) takes the 30 off again and splits 15 into 2 and 3.
    return kHorizontal + line.row * Board::kDots + line.col;
}

Line SearchBoard::lineAt(int index)
{
    if (index < kHorizontal) return {LineKind::Horizontal, index / Board::kBoxes, index % Board::kBoxes};
    index -= kHorizontal;
    return {LineKind::Vertical, index / Board::kDots, index % Board::kDots};
}

const std::array<std::int8_t, 2>& SearchBoard::boxesOf(int line)
{
    return tables().boxesOf[static_cast<std::size_t>(line)];
}

const std::array<std::int8_t, 4>& SearchBoard::linesOf(int box)
{
    return tables().linesOf[static_cast<std::size_t>(box)];
}

SearchBoard::SearchBoard(const Board& board, const BoxValues& values, PlayerTurn toMove, int score1, int score2)
    : m_score{score1, score2}, m_turn(toMove)
{
    // Lines found here get no undo record, so undo cannot go back past the starting position.
    for (int i = 0; i < kLines; ++i)
        if (!lineFree(board, lineAt(i))) {
            // The one must be 64 bits wide, as line numbers reach 59 and shifting a 32-bit int
            // that far is undefined.
            m_drawn |= std::uint64_t{1} << i;
            ++m_drawnCount;
        }
    for (int b = 0; b < kBoxCount; ++b) {
        const int r = b / Board::kBoxes, c = b % Board::kBoxes;
        m_sides[static_cast<std::size_t>(b)] = static_cast<std::int8_t>(sidesDrawn(board, r, c));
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

int SearchBoard::closes(int line) const
{
    int n = 0;
    for (auto b : boxesOf(line))
        if (b != kNoBox && m_sides[static_cast<std::size_t>(b)] == 3) ++n;
    return n;
}

int SearchBoard::pointsFor(int line) const
{
    int p = 0;
    for (auto b : boxesOf(line))
        if (b != kNoBox && m_sides[static_cast<std::size_t>(b)] == 3) p += m_values[static_cast<std::size_t>(b)];
    return p;
}

bool SearchBoard::givesBox(int line) const
{
    // The two boxes are judged separately, so a line that closes one box and brings the other to
    // three sides still answers true.
    for (auto b : boxesOf(line))
        if (b != kNoBox && m_sides[static_cast<std::size_t>(b)] == 2) return true;
    return false;
}

int SearchBoard::play(int line)
{
    Undo u{static_cast<std::int8_t>(line), 0, 0, m_turn};
    m_drawn |= std::uint64_t{1} << line;
    ++m_drawnCount;
    for (auto b : boxesOf(line)) {
        if (b == kNoBox) continue;
        if (++m_sides[static_cast<std::size_t>(b)] == 4) {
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
    // The mover comes back first, because the next line uses the turn to pick whose score loses
    // the points.
    m_turn = u.turn;
    m_score[m_turn == PlayerTurn::player1 ? 0 : 1] -= u.points;
    for (auto b : boxesOf(u.line))
        if (b != kNoBox) --m_sides[static_cast<std::size_t>(b)];
    m_drawn &= ~(std::uint64_t{1} << u.line);
    --m_drawnCount;
}
