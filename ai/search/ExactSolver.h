#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "ai/search/SearchBoard.h"

// Plays the rest of a board perfectly: alpha-beta over every line with a transposition
// table keyed on the drawn lines. Values are the side to move's points still to come minus
// the other side's, counting the real worth of each box.
//
// What keeps it fast:
// - the table is kept from one move to the next: an entry depends only on the drawn lines
//   and the worth of the boxes, so it stays true for the whole match. It is cleared when a
//   board with other box values comes (a new match), or by newMatch();
// - captures that can never be wrong are made without trying anything else (a box whose
//   taking hands nothing new over, or a box at the open end of a chain that has at least
//   two more boxes behind it, so the choice to hand the last two back is still there);
// - moves are ordered by the chains they touch: boxes to take, lines that give nothing
//   away, then sacrifices from the smallest number of boxes handed over to the largest;
//   the first line gets the full window, the others only a test whether they beat it;
// - where the special boxes allow it, the board's mirror images and turns share entries;
// - a time budget: the search deepens step by step, and when time runs out it answers
//   with the best line it has found, marked as not exact.
class ExactSolver {
public:
    using Clock = std::chrono::steady_clock;

    struct Result {
        int line = -1;
        int value = 0;
        bool exact = true;  // false when the budget ran out before the search finished
    };

    explicit ExactSolver(int tableBits = 21);

    // The best line for the side to move and the value it secures. The board must have a
    // free line; it is left as it was.
    Result solve(SearchBoard& board);
    // The same within a time budget. When the budget runs out the answer is the best line
    // found so far (`exact` false); `fallback`, when it is a free line, is what to answer
    // when nothing was found yet, and is tried first.
    Result solve(SearchBoard& board, std::chrono::microseconds budget, int fallback = -1);
    // The value alone.
    int value(SearchBoard& board);
    // Forgets every position; the next match starts with an empty table.
    void newMatch();
    // Positions looked at by the last solve.
    std::uint64_t nodes() const { return m_nodes; }
    // Which of the board's eight symmetries the box values of the current match allow
    // (bit k for symmetry k; bit 0, the identity, is always set).
    unsigned symmetries() const { return m_symmetries; }

    // The key under which a position is kept: the drawn lines, turned into the smallest of
    // their images under the allowed symmetries. Public for the tests.
    std::uint64_t keyOf(std::uint64_t drawn) const;
    // The drawn-line mask under symmetry k (0..7).
    static std::uint64_t transform(int k, std::uint64_t drawn);

private:
    struct Entry {
        std::uint64_t key = 0;
        std::int8_t value = 0;
        std::int8_t bound = 0;  // 0 empty, 1 exact, 2 lower, 3 upper
        std::int8_t best = -1;  // a line of the position as stored (before any symmetry)
        std::int8_t depth = 0;  // lines searched below; kFull for a search to the end
        std::uint64_t drawn = 0;  // the position as stored, to map `best` back
    };
    struct Aborted {};

    int search(SearchBoard& board, int alpha, int beta, int depth);
    int orderMoves(const SearchBoard& board, std::int8_t* moves, int hint) const;
    int forcedCapture(const SearchBoard& board) const;
    int hintFor(const Entry& e, std::uint64_t drawn) const;
    void prepare(const SearchBoard& board);
    Result solveRoot(SearchBoard& board, int depth, int first, Result* partial);

    std::vector<Entry> m_table;
    std::size_t m_mask = 0;
    int m_tableBits = 0;
    std::array<std::int8_t, SearchBoard::kBoxCount> m_values{};
    bool m_haveValues = false;
    bool m_clean = true;  // the table holds nothing
    unsigned m_symmetries = 1;
    std::uint64_t m_nodes = 0;
    bool m_timed = false;
    Clock::time_point m_deadline{};
};
