#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/board/BoardRules.h"

namespace search_geometry {

// Which boxes lie beside each line and which lines bound each box, worked out when the
// program is compiled: the search asks for them at every position it looks at.
struct Geometry {
    std::array<std::array<std::int8_t, 2>, 60> boxesOf{};
    std::array<std::array<std::int8_t, 4>, 25> linesOf{};
};

constexpr Geometry makeGeometry()
{
    Geometry g;
    for (int i = 0; i < 60; ++i) {
        auto& two = g.boxesOf[static_cast<std::size_t>(i)];
        two = {-1, -1};
        int n = 0;
        auto add = [&](int r, int c) {
            if (r < 0 || c < 0 || r >= 5 || c >= 5) return;
            two[static_cast<std::size_t>(n++)] = static_cast<std::int8_t>(r * 5 + c);
        };
        if (i < 30) {
            add(i / 5 - 1, i % 5);
            add(i / 5, i % 5);
        } else {
            add((i - 30) / 6, (i - 30) % 6 - 1);
            add((i - 30) / 6, (i - 30) % 6);
        }
    }
    for (int b = 0; b < 25; ++b) {
        const int r = b / 5, c = b % 5;
        g.linesOf[static_cast<std::size_t>(b)] = {static_cast<std::int8_t>(r * 5 + c), static_cast<std::int8_t>(30 + r * 6 + c),
                                                  static_cast<std::int8_t>((r + 1) * 5 + c),
                                                  static_cast<std::int8_t>(30 + r * 6 + c + 1)};
    }
    return g;
}

inline constexpr Geometry kGeometry = makeGeometry();

}  // namespace search_geometry

// A compact board for looking ahead: the 60 lines as bits, the drawn-side count of every
// box kept up to date line by line, each box's worth, both scores and whose turn it is.
// A move closes the boxes it completes, scores them for the mover and passes the turn
// unless it took one, exactly as the match does; undo takes the last move back.
//
// Line numbers: horizontal line (r, c) is r * 5 + c (0..29), vertical line (r, c) is
// 30 + r * 6 + c (30..59).
class SearchBoard {
public:
    static constexpr int kLines = 60;
    static constexpr int kBoxCount = Board::kBoxes * Board::kBoxes;
    static constexpr int kNoBox = -1;

    SearchBoard() = default;
    // A board as the match record holds it: lines requested or drawn count as drawn, boxes
    // with code 1 as taken. values gives each box's worth (see boxValuesOf); scores are
    // the points already taken by player1 and player2.
    SearchBoard(const Board& board, const BoxValues& values, PlayerTurn toMove, int score1 = 0, int score2 = 0);

    static int lineIndex(Line line);
    static Line lineAt(int index);
    // The one or two boxes beside a line (kNoBox where the line lies on the border).
    static const std::array<std::int8_t, 2>& boxesOf(int line)
    {
        return search_geometry::kGeometry.boxesOf[static_cast<std::size_t>(line)];
    }
    // The four lines of a box, top, left, bottom, right.
    static const std::array<std::int8_t, 4>& linesOf(int box)
    {
        return search_geometry::kGeometry.linesOf[static_cast<std::size_t>(box)];
    }

    bool drawn(int line) const { return (m_drawn >> line) & 1u; }
    std::uint64_t freeMask() const { return ~m_drawn & ((std::uint64_t{1} << kLines) - 1); }
    std::uint64_t drawnMask() const { return m_drawn; }
    int freeLines() const { return kLines - m_drawnCount; }
    int sides(int box) const { return m_sides[static_cast<std::size_t>(box)]; }
    bool taken(int box) const { return m_sides[static_cast<std::size_t>(box)] == 4; }
    // The boxes with three sides drawn (bit b for box b): the ones the side to move can take.
    std::uint32_t threeSided() const { return m_three; }
    int value(int box) const { return m_values[static_cast<std::size_t>(box)]; }
    PlayerTurn toMove() const { return m_turn; }
    int score(PlayerTurn side) const { return m_score[side == PlayerTurn::player1 ? 0 : 1]; }
    bool over() const { return m_drawnCount == kLines; }
    // The free lines, in line-number order.
    int freeLineList(std::array<std::int8_t, kLines>& out) const;

    // How many boxes this free line would close, and their worth.
    int closes(int line) const
    {
        int n = 0;
        for (auto b : boxesOf(line))
            if (b != kNoBox && m_sides[static_cast<std::size_t>(b)] == 3) ++n;
        return n;
    }
    int pointsFor(int line) const
    {
        int p = 0;
        for (auto b : boxesOf(line))
            if (b != kNoBox && m_sides[static_cast<std::size_t>(b)] == 3) p += m_values[static_cast<std::size_t>(b)];
        return p;
    }
    // Whether drawing the line would leave a box with three sides for the other side.
    bool givesBox(int line) const
    {
        for (auto b : boxesOf(line))
            if (b != kNoBox && m_sides[static_cast<std::size_t>(b)] == 2) return true;
        return false;
    }

    // Draws a free line for the side to move. Returns the points it took (0 when it took
    // none); whether the mover keeps the turn follows from the boxes it closed.
    int play(int line);
    void undo();

private:
    struct Undo {
        std::int8_t line;
        std::int8_t closed;
        std::int8_t points;
        PlayerTurn turn;
    };

    std::uint64_t m_drawn = 0;
    int m_drawnCount = 0;
    std::array<std::int8_t, kBoxCount> m_sides{};
    std::array<std::int8_t, kBoxCount> m_values{};
    std::array<int, 2> m_score{};
    std::uint32_t m_three = 0;
    PlayerTurn m_turn = PlayerTurn::player1;
    std::vector<Undo> m_undo;
};
