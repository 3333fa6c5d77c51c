#pragma once
#include <cstdint>
#include <vector>

#include "ai/search/SearchBoard.h"

// Plays the rest of a board perfectly: alpha-beta over every line with a transposition
// table keyed on the drawn lines, and moves tried in an order that suits the game
// (boxes to take first, then lines that give nothing away, then the cheapest sacrifices).
// Values are the side to move's points still to come minus the other side's, counting
// the real worth of each box.
class ExactSolver {
public:
    struct Result {
        int line = -1;
        int value = 0;
    };

    ExactSolver();
    // The best line for the side to move and the value it secures. The board must have a
    // free line; it is left as it was.
    Result solve(SearchBoard& board);
    // The value alone.
    int value(SearchBoard& board);
    // Positions looked at by the last solve.
    std::uint64_t nodes() const { return m_nodes; }

private:
    struct Entry {
        std::uint64_t key = 0;
        std::int8_t value = 0;
        std::int8_t bound = 0;  // 0 empty, 1 exact, 2 lower, 3 upper
        std::int8_t best = -1;
    };

    int search(SearchBoard& board, int alpha, int beta);
    int orderMoves(const SearchBoard& board, std::int8_t* moves, int hint) const;

    std::vector<Entry> m_table;
    std::uint64_t m_nodes = 0;
};
