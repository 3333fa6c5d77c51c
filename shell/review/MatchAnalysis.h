#pragma once
#include <chrono>
#include <memory>
#include <vector>

#include "ai/search/ExactSolver.h"
#include "ai/search/Nimstring.h"
#include "ai/search/SearchBoard.h"
#include "core/board/PlayedMatch.h"

// What the review says of one line of a finished match.
struct LineVerdict {
    enum class State { Pending, Done, Unknown };

    State state = State::Pending;
    PlayerTurn mover = PlayerTurn::player1;
    // Lines still free before this one was drawn, and the points it took.
    int linesLeft = 60;
    int points = 0;

    // From kExactLines lines left on: the exact value, for the side to move, of the rest of
    // the match before this line (its points to come minus the other side's, under the
    // match's box values); the points this line gave up against the best line, and one
    // best line (a SearchBoard line number) when it gave some up.
    bool exact = false;
    int value = 0;
    int lost = 0;
    int bestLine = -1;

    // Before that: the fight for control by the string-and-coin count, a rule of thumb.
    // controlKnown is false where the count could not be finished.
    bool controlKnown = false;
    bool gaveControl = false;
};

// Works out the verdicts of every line of a match in small pieces, so that it can run in
// slices between frames or on a thread of its own: the exact solver for the lines from
// kExactLines lines left on (the last position first, so the table it keeps helps each
// earlier one), then the string-and-coin count for the lines before.
class MatchAnalysis {
public:
    static constexpr int kExactLines = 30;

    // How much each piece may do: the solver's table size, and for the string-and-coin
    // count the parts worked out in one piece and the pieces a position gets (the count
    // does not resume a piece cut short, so a position it cannot finish is left unknown).
    struct Limits {
        int tableBits = 20;
        std::size_t partsPerStep = 20000;
        int triesPerPosition = 1;
    };
    explicit MatchAnalysis(const PlayedMatch& match) : MatchAnalysis(match, Limits{}) {}
    MatchAnalysis(const PlayedMatch& match, Limits limits);

    // Does one piece of work within about budget; false once nothing is left to do.
    bool step(std::chrono::microseconds budget);
    bool done() const { return m_next >= m_tasks.size(); }
    const std::vector<LineVerdict>& verdicts() const { return m_verdicts; }
    // Pieces done and to do, for the progress line.
    int finished() const { return m_finishedTasks; }
    int total() const { return static_cast<int>(m_tasks.size()); }

    // The board after the first n lines.
    const SearchBoard& boardAfter(std::size_t n) const { return m_boards[n]; }
    // A position is given up after this much search in all (it then stays without a mark).
    static constexpr std::chrono::milliseconds kGiveUp{4000};

private:
    struct Task {
        bool exact;
        std::size_t position;
    };
    void settleExact(std::size_t line);
    void settleControl(std::size_t line);

    std::vector<SearchBoard> m_boards;
    std::vector<LineVerdict> m_verdicts;
    // Per position: exact value for the side to move (when known), nimber (when known).
    std::vector<int> m_value;
    std::vector<char> m_valueKnown;
    std::vector<int> m_nimber;
    std::vector<char> m_nimberTried;
    std::vector<int> m_best;
    std::vector<Task> m_tasks;
    std::size_t m_next = 0;
    int m_finishedTasks = 0;
    std::chrono::microseconds m_spentOnTask{0};
    Limits m_limits;
    int m_tries = 0;
    int m_unknownInARow = 0;
    std::unique_ptr<ExactSolver> m_solver;
    std::unique_ptr<Nimstring> m_nimstring;
};
