#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "ai/search/ExactSolver.h"
#include "ai/search/Level.h"
#include "ai/search/Nimstring.h"
#include "ai/search/SearchBoard.h"

// Picks the computer's line at the Easy, Hard and Expert levels (Normal has its own
// greedy player). random(n) gives a whole number from 0 up to n - 1.
class MoveChooser {
public:
    using Random = std::function<int(int)>;

    // Expert searches for the exact answer once this few lines are left, within its time
    // budget; a search that runs out of time answers with the best line found so far, the
    // move of the fight for control first (see bench/ for the figures).
    static constexpr int kExactLines = 40;
    // Time Expert gives the exact search for one move.
    static constexpr std::chrono::milliseconds kExpertBudget{50};
    // Hard plays its endgame exactly: once no line is left that hands nothing over, or
    // this few lines are left, within its own budget.
    static constexpr int kHardExactLines = 30;
    static constexpr std::chrono::milliseconds kHardBudget{40};

    MoveChooser(Level level, Random random, int exactLines = kExactLines);

    // A free line for the side to move.
    int choose(const SearchBoard& board);
    // A new match: forgets the positions the exact search remembered.
    void newMatch();

    int easy(const SearchBoard& board);
    int hard(const SearchBoard& board);
    int expert(const SearchBoard& board);
    // The fight for control: boxes to take as Hard takes them, else the line that hands
    // nothing over and leaves the other side a strings-and-coins position of nimber 0,
    // else (past the nimber budget) the line the long-chain rule asks for, else the
    // cheapest sacrifice. Expert's choice before its exact search and the search's
    // fall-back.
    // `sacrifices` false keeps to the lines that hand nothing over.
    int control(const SearchBoard& board, std::chrono::microseconds nimberLimit = kNimberBudget, bool sacrifices = true);
    // Time the strings-and-coins values may take in one move, and the most free lines at
    // which they are worked out at all (before that, they never finish in time).
    static constexpr std::chrono::milliseconds kNimberBudget{70};
    static constexpr std::chrono::milliseconds kNimberBudgetBeforeExact{10};
    static constexpr int kNimberLines = 46;
    // Hard's rules without its exact endgame: boxes taken or handed back by the chain
    // rules, a random line that hands nothing over, else the cheapest sacrifice.
    int simpleRules(const SearchBoard& board);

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
    ExactSolver& solver();

    Level m_level;
    Random m_random;
    int m_exactLines;
    std::unique_ptr<ExactSolver> m_solver;
    Nimstring m_nimstring;
};
