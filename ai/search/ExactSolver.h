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
// - a budget, in positions looked at (the same answer on any machine, however busy) or in
//   time: the search deepens step by step, and when the budget runs out it answers with
//   the best line it has found, marked as not exact;
// - the table holds pairs of entries: one keeps the position that cost the most to work
//   out, the other the newest; positions with fewer lines drawn than the one being solved
//   can never come again in this match and give their place first.
//
// The search can also be run a slice at a time (begin, then step until it says it is
// done): each slice looks at a bounded number of positions, and the kept table makes the
// next slice start quickly where the last one stopped. The answer depends only on the
// budget and the slice size, never on how fast the slices ran.
class ExactSolver {
public:
    using Clock = std::chrono::steady_clock;

    struct Result {
        int line = -1;
        int value = 0;
        bool exact = true;  // false when the budget ran out before the search finished
    };

    // The table holds 2^tableBits entries of 16 bytes (the default, 2^19, is 8 MiB; bench/
    // finds larger tables no faster from 34 lines left).
    explicit ExactSolver(int tableBits = kDefaultTableBits);
    static constexpr int kDefaultTableBits = 19;
    std::size_t tableBytes() const { return m_table.size() * sizeof(Entry); }

    // The best line for the side to move and the value it secures. The board must have a
    // free line; it is left as it was.
    Result solve(SearchBoard& board);
    // The same within a time budget. When the budget runs out the answer is the best line
    // found so far (`exact` false); `fallback`, when it is a free line, is what to answer
    // when nothing was found yet, and is tried first.
    Result solve(SearchBoard& board, std::chrono::microseconds budget, int fallback = -1);
    // The same within a budget of positions looked at.
    Result solveWithin(SearchBoard& board, std::uint64_t positions, int fallback = -1);

    // The search a slice at a time: begin with the board and the budget of positions (two
    // thirds of it where the box values allow all eight images of the board, whose
    // positions cost half again as much to look at), then
    // step, each step looking at no more than `slice` positions, until it returns true;
    // result() is then what solveWithin would have answered with the same slices.
    void begin(const SearchBoard& board, std::uint64_t positions, int fallback = -1);
    bool step(std::uint64_t slice);
    bool finished() const { return m_job.done; }
    Result result() const { return m_job.best; }
    // Positions looked at by the search begun last, over all its slices.
    std::uint64_t spent() const { return m_job.spent; }
    // The value alone.
    int value(SearchBoard& board);
    // Forgets every position; the next match starts with an empty table.
    void newMatch();
    // Positions looked at by the last solve (over all its passes and slices).
    std::uint64_t nodes() const { return m_job.spent; }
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
        std::uint64_t key = 0;  // the drawn lines of the smallest image, plus one; 0 empty
        std::int8_t value = 0;
        std::int8_t bound = 0;  // 0 empty, 1 exact, 2 lower, 3 upper
        std::int8_t best = -1;  // a line of the smallest image
        std::int8_t depth = 0;  // lines searched below; kFull for a search to the end
        std::uint32_t work = 0;  // positions it took to work out
    };
    struct Aborted {};
    struct Job {
        SearchBoard board;
        int fallback = -1;
        std::uint64_t budget = 0, spent = 0;
        std::size_t pass = 0;
        Result best, partial;
        bool done = true;
    };

    int search(SearchBoard& board, int alpha, int beta, int depth);
    Entry* find(std::uint64_t key);
    void store(std::uint64_t key, std::uint64_t drawn, int value, int bound, int bestLine, int depth, std::uint64_t work);
    void finish();
    int orderMoves(const SearchBoard& board, std::int8_t* moves, int hint) const;
    int forcedCapture(const SearchBoard& board) const;
    int hintFor(const Entry& e, std::uint64_t drawn) const;
    void prepare(const SearchBoard& board);
    Result solveRoot(SearchBoard& board, int depth, int first, Result* partial);

    std::vector<Entry> m_table;
    int m_tableBits = 0;
    std::array<std::int8_t, SearchBoard::kBoxCount> m_values{};
    bool m_haveValues = false;
    bool m_clean = true;  // the table holds nothing
    unsigned m_symmetries = 1;
    std::uint64_t m_nodes = 0;
    std::uint64_t m_nodeLimit = ~std::uint64_t{0};
    int m_rootDrawn = 0;  // lines drawn at the board being solved
    bool m_timed = false;
    bool m_outOfTime = false;
    Clock::time_point m_deadline{};
    Job m_job;
};
