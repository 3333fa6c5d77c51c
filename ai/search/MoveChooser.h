#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ai/search/ExactSolver.h"
#include "ai/search/Level.h"
#include "ai/search/Nimstring.h"
#include "ai/search/SearchBoard.h"

// The exact search's table and the strings-and-coins values remembered between moves:
// one set per match, which the computer and the hint share (each chooser that is not
// given one makes its own). Made at the first move that needs them.
struct MoveChooserTables {
    ExactSolver& exact();
    Nimstring& nimbers();
    // Bytes held now.
    std::size_t bytes() const;
    void newMatch();

private:
    std::unique_ptr<ExactSolver> m_exact;
    std::unique_ptr<Nimstring> m_nimbers;
};

// Picks the computer's line at the Easy, Hard and Expert levels (Normal has its own
// greedy player). random(n) gives a whole number from 0 up to n - 1.
class MoveChooser {
public:
    using Random = std::function<int(int)>;

    // Expert searches for the exact answer once this few lines are left, within its
    // budget; a search that runs out of it answers with the best line found so far, the
    // move of the fight for control first (see bench/ for the figures).
    static constexpr int kExactLines = 40;
    // Hard plays its endgame exactly: once no line is left that hands nothing over, or
    // this few lines are left, within its own budget.
    static constexpr int kHardExactLines = 30;
    // What one move may look at, counted in work rather than time, so that a move is the
    // same on every machine and however the work was spread over frames: positions of the
    // exact search, parts of the strings-and-coins values. On the machine of bench/ the
    // exact search looks at about 12,000 positions a millisecond and the nimbers work out
    // about 330 parts a millisecond (fewer, down to about 200, from 43 lines left, where
    // the parts are large), so a move of Expert's stays near 50 ms and Hard's near 30 ms;
    // the costliest of thousands of matches stay under 100 ms of their thread's
    // processor time.
    static constexpr std::uint64_t kExpertPositions = 450000;
    static constexpr std::uint64_t kHardPositions = 350000;
    static constexpr std::size_t kNimberParts = 18000;
    static constexpr std::size_t kNimberPartsBeforeExact = 3000;
    // The most free lines at which the strings-and-coins values are worked out at all
    // (before that, they never finish within the budget).
    static constexpr int kNimberLines = 46;
    // With Budgets::valuesInControl, what control is worth under the box values is
    // estimated over this many play-outs of the safe lines (see ControlWorth), from
    // kNimberLines lines left on; the opener must do better than kControlMargin points on
    // average before the fight for control is given up for it.
    static constexpr int kControlPlayouts = 32;
    static constexpr double kControlMargin = 0.0;
    // The work of one step() of a move worked out a slice at a time: a few milliseconds.
    static constexpr std::uint64_t kPositionsPerStep = 20000;
    static constexpr std::size_t kPartsPerStep = 1000;
    // The most steps a move of the game's budgets takes: with a step a frame, the frames
    // after its turn that the computer's line may come at Hard or Expert.
    static constexpr int kMostSteps = static_cast<int>((kNimberParts + kPartsPerStep - 1) / kPartsPerStep +
                                                       (kExpertPositions + kPositionsPerStep - 1) / kPositionsPerStep) +
                                      4;

    // How much one move may look at. The game plays with the defaults; a test gives more
    // to let the searches finish.
    struct Budgets {
        std::uint64_t expert = kExpertPositions;
        std::uint64_t hard = kHardPositions;
        std::size_t nimber = kNimberParts;
        std::size_t nimberBeforeExact = kNimberPartsBeforeExact;
        // Whether the fight for control asks what control is worth under the boxes' real
        // values (ControlWorth) and gives the fight up where they flip it. Off in the game:
        // measured against exact play and in the tournaments of bench/, the estimate does
        // not find the boards where the values really flip who wants control, and the
        // lines it plays there are worse (bench/README.md). The bench compares the two.
        bool valuesInControl = false;
        // Every budget times factor.
        Budgets scaled(int factor) const
        {
            const auto f = static_cast<std::uint64_t>(factor);
            const auto g = static_cast<std::size_t>(factor);
            return {expert * f, hard * f, nimber * g, nimberBeforeExact * g, valuesInControl};
        }
    };

    // The tables one match keeps (see MoveChooserTables).
    using Tables = MoveChooserTables;

    MoveChooser(Level level, Random random, int exactLines = kExactLines);
    MoveChooser(Level level, Random random, int exactLines, Budgets budgets,
                std::shared_ptr<Tables> tables = nullptr);

    // A free line for the side to move.
    int choose(const SearchBoard& board);
    // The same a slice at a time: begin, then step() until it returns true (each step does
    // at most kPositionsPerStep positions or kPartsPerStep parts of work), then line().
    // choose() runs the same steps in one go, so the line is the same either way.
    void begin(const SearchBoard& board);
    bool step();
    int line() const { return m_work.line; }
    const std::shared_ptr<Tables>& tables() const { return m_tables; }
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
    // The strings-and-coins values get `nimberLimit` of time.
    int control(const SearchBoard& board, std::chrono::microseconds nimberLimit, bool sacrifices = true);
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
    enum class Stage { Done, Nimbers, Exact };
    // The move being worked out.
    struct Work {
        SearchBoard board;
        Stage stage = Stage::Done;
        int line = -1;
        std::size_t nimberBudget = 0, nimberSpent = 0;
        std::vector<Nimstring::Option> options;
        bool exactAfter = false;  // the exact search follows the fight for control
    };

    // The fight for control before the strings-and-coins values: the line when one follows
    // without them (-1 when they are needed), and the options when they are not worked out.
    int controlWithoutNimbers(const SearchBoard& board, std::vector<Nimstring::Option>& unknown, bool& needNimbers);
    int controlPick(const SearchBoard& board, const std::vector<Nimstring::Option>& options, bool sacrifices);
    // Whether the box values make control not worth having on this board, where it would
    // be worth having with every box worth 1.
    bool valuesGiveUpControl(const SearchBoard& board) const;
    void startExact(std::uint64_t positions, int fallback);
    int pick(const std::vector<int>& lines);
    int safeLine(const SearchBoard& board);
    int capture(const SearchBoard& board, bool safeLeft);
    int openComponent(const SearchBoard& board);
    ExactSolver& solver();

    Level m_level;
    Random m_random;
    int m_exactLines;
    Budgets m_budgets;
    std::shared_ptr<Tables> m_tables;
    Work m_work;
};
