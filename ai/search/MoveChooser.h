#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "ai/search/ExactSolver.h"
#include "ai/search/Level.h"
#include "ai/search/SearchBoard.h"

// Picks the computer's line at the Easy, Hard and Expert levels (Normal has its own
// greedy player). random(n) gives a whole number from 0 up to n - 1.
class MoveChooser {
public:
    using Random = std::function<int(int)>;

    // Expert plays exactly once this few lines are left (see bench/ for the figure).
    static constexpr int kExactLines = 30;

    MoveChooser(Level level, Random random, int exactLines = kExactLines);

    // A free line for the side to move.
    int choose(const SearchBoard& board);

    int easy(const SearchBoard& board);
    int hard(const SearchBoard& board);
    int expert(const SearchBoard& board);

    // The endgame as its chains and loops: what the side that must open one of them nets
    // from the rest of the board, when both sides play the chains well (the controlling
    // side takes all but the last two boxes of a chain, or four of a loop, when that pays).
    struct Component {
        bool loop = false;
        std::vector<int> values;  // along the chain or round the loop
        std::vector<int> boxes;
    };
    static std::vector<Component> components(const SearchBoard& board, const std::vector<int>& without);
    static int openerValue(const std::vector<Component>& parts);

private:
    int pick(const std::vector<int>& lines);
    int safeLine(const SearchBoard& board);
    int capture(const SearchBoard& board, bool safeLeft);
    int openComponent(const SearchBoard& board);

    Level m_level;
    Random m_random;
    int m_exactLines;
    std::unique_ptr<ExactSolver> m_solver;
};
