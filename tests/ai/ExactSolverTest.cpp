#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>

#include "ai/search/ExactSolver.h"
#include "ai/search/RandomBoards.h"
#include "RandomPositions.h"

namespace {

// Plain minimax over every line with a memo of the positions seen, nothing cut and no
// capture taken for granted: the reference the solver must agree with.
int reference(SearchBoard& s, std::unordered_map<std::uint64_t, int>& memo)
{
    if (s.over()) return 0;
    if (auto it = memo.find(s.drawnMask()); it != memo.end()) return it->second;
    int best = -1000;
    for (int l = 0; l < SearchBoard::kLines; ++l) {
        if (s.drawn(l)) continue;
        const PlayerTurn mover = s.toMove();
        const int points = s.play(l);
        const int v = s.toMove() == mover ? points + reference(s, memo) : points - reference(s, memo);
        s.undo();
        best = std::max(best, v);
    }
    memo[s.drawnMask()] = best;
    return best;
}

int reference(SearchBoard s)
{
    std::unordered_map<std::uint64_t, int> memo;
    return reference(s, memo);
}

BoxValues plainValues()
{
    BoxValues v;
    for (auto& row : v.points)
        for (int& p : row) p = 1;
    return v;
}

// A position with `left` free lines reached the way matches go: lines that hand nothing
// over while there are any, boxes taken or left at random, so that chains and loops form.
SearchBoard playedEndgame(unsigned seed, int left, const BoxValues* values = nullptr)
{
    std::mt19937 rng(seed);
    Board board = boardWithRandomSpecials(rng);
    SearchBoard s(board, values ? *values : boxValuesOf(board), PlayerTurn::player1);
    while (s.freeLines() > left) {
        std::vector<int> safe, all;
        for (int l = 0; l < SearchBoard::kLines; ++l) {
            if (s.drawn(l)) continue;
            all.push_back(l);
            if (!s.givesBox(l) || (s.closes(l) > 0 && rng() % 2)) safe.push_back(l);
        }
        const auto& from = safe.empty() ? all : safe;
        s.play(from[rng() % from.size()]);
    }
    return s;
}

// The value the line really secures, by the reference.
int secured(SearchBoard s, int line)
{
    const PlayerTurn mover = s.toMove();
    const int points = s.play(line);
    const int rest = reference(s);
    return s.toMove() == mover ? points + rest : points - rest;
}

// Several bombs and power boxes side by side, more than a match has: where taking a box
// or handing two back stops being plainly right.
BoxValues denseSpecials(unsigned seed)
{
    std::mt19937 rng(seed * 31u + 7u);
    BoxValues v = plainValues();
    for (int k = 0; k < 6; ++k) {
        const unsigned b = rng() % 25u;
        v.points[b / 5][b % 5] = k % 2 == 0 ? -1 : 2;
    }
    return v;
}

enum class Worth { Game, Plain, Dense };

struct Kind {
    const char* name;
    int (*left)(unsigned seed);
    bool played;
    Worth worth;
};

class SolverAgrees : public ::testing::TestWithParam<Kind> {};

// Exact values and lines agree with the reference on chains, loops, the bomb and the
// power boxes, and on boards where every box is worth 1 (where the symmetries apply).
TEST_P(SolverAgrees, WithThePlainReferenceSearch)
{
    const Kind k = GetParam();
    const BoxValues plain = plainValues();
    ExactSolver solver(16);
    for (unsigned seed = 1; seed <= 80; ++seed) {
        const int left = k.left(seed);
        const BoxValues dense = denseSpecials(seed);
        const BoxValues* values = k.worth == Worth::Plain ? &plain : k.worth == Worth::Dense ? &dense : nullptr;
        SearchBoard s = k.played ? playedEndgame(seed, left, values) : scatteredEndgame(seed, left);
        if (s.over()) continue;
        const int exact = reference(s);
        const auto result = solver.solve(s);
        ASSERT_EQ(result.value, exact) << k.name << " seed " << seed;
        EXPECT_TRUE(result.exact);
        ASSERT_FALSE(s.drawn(result.line));
        EXPECT_EQ(secured(s, result.line), exact) << k.name << " seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, SolverAgrees,
                         ::testing::Values(Kind{"scattered", [](unsigned s) { return 6 + static_cast<int>(s % 7); }, false, Worth::Game},
                                           Kind{"played", [](unsigned s) { return 10 + static_cast<int>(s % 7); }, true, Worth::Game},
                                           Kind{"played_plain", [](unsigned s) { return 10 + static_cast<int>(s % 8); }, true, Worth::Plain},
                                           Kind{"played_dense", [](unsigned s) { return 10 + static_cast<int>(s % 7); }, true, Worth::Dense}),
                         [](const auto& p) { return std::string(p.param.name); });

// One solver kept through a whole endgame, as a match keeps it from move to move, still
// gives exact values; a board of another match (other box values) starts afresh.
TEST(ExactSolver, TableKeptBetweenMovesStaysExact)
{
    ExactSolver solver(16);
    for (unsigned seed : {7u, 8u, 9u}) {
        SearchBoard s = playedEndgame(seed, 16);
        while (!s.over()) {
            const int exact = reference(s);
            const auto result = solver.solve(s);
            ASSERT_EQ(result.value, exact) << "seed " << seed << " at " << s.freeLines();
            s.play(result.line);
        }
    }
}

TEST(ExactSolver, SymmetriesOnlyWhereTheSpecialBoxesAllowThem)
{
    ExactSolver solver(12);
    Board board;
    SearchBoard empty(board, plainValues(), PlayerTurn::player1);
    solver.solve(empty, std::chrono::microseconds(1000));
    EXPECT_EQ(solver.symmetries(), 0xFFu);

    // The bomb in the middle and power boxes in three corners: only the mirror across the
    // diagonal through the fourth corner keeps every box's worth.
    BoxValues v = plainValues();
    v.points[2][2] = -1;
    v.points[0][4] = 2;
    v.points[4][0] = 2;
    v.points[4][4] = 2;
    SearchBoard special(board, v, PlayerTurn::player1);
    solver.solve(special, std::chrono::microseconds(1000));
    EXPECT_EQ(solver.symmetries(), 0x1u | (1u << 4)) << std::hex << solver.symmetries();

    // A position and its image across that diagonal share their key; its mirror image
    // left to right does not.
    const std::uint64_t drawn = (std::uint64_t{1} << 0) | (std::uint64_t{1} << 31) | (std::uint64_t{1} << 17);
    EXPECT_EQ(solver.keyOf(drawn), solver.keyOf(ExactSolver::transform(4, drawn)));
    EXPECT_NE(solver.keyOf(drawn), solver.keyOf(ExactSolver::transform(1, drawn)));
    // Every symmetry maps the sixty lines one to one.
    for (int k = 0; k < 8; ++k) {
        std::uint64_t all = 0;
        for (int l = 0; l < SearchBoard::kLines; ++l) all |= ExactSolver::transform(k, std::uint64_t{1} << l);
        EXPECT_EQ(all, (std::uint64_t{1} << 60) - 1) << "symmetry " << k;
    }
}

// Out of time, the answer is still a free line, marked as not exact, and the line offered
// as the fall-back when nothing better was found; with time enough, the exact answer.
TEST(ExactSolver, BudgetGivesBestLineSoFar)
{
    ExactSolver solver(16);
    Board board = Board{};
    SearchBoard open(board, plainValues(), PlayerTurn::player1);
    const auto quick = solver.solve(open, std::chrono::microseconds(0), 17);
    EXPECT_FALSE(quick.exact);
    EXPECT_EQ(quick.line, 17);

    SearchBoard s = playedEndgame(3, 14);
    const int exact = reference(s);
    const auto timed = solver.solve(s, std::chrono::seconds(30));
    EXPECT_TRUE(timed.exact);
    EXPECT_EQ(timed.value, exact);
    EXPECT_EQ(secured(s, timed.line), exact);
}

// A budget of positions that runs out: with one image of the board the search looks at all
// of them; where every box is worth the same and all eight images key each position (each
// position then costs half again as much), at two thirds of them.
TEST(ExactSolver, EightImagesCountAgainstTheBudget)
{
    Board board;
    BoxValues special = plainValues();
    special.points[0][0] = -1;
    special.points[1][3] = 2;
    struct Case {
        const char* name;
        BoxValues values;
        std::uint64_t most;
    };
    const std::uint64_t budget = 30000;
    const Case cases[] = {{"one image", special, budget}, {"eight images", plainValues(), budget / 3 * 2}};
    for (const auto& c : cases) {
        ExactSolver solver(16);
        SearchBoard open(board, c.values, PlayerTurn::player1);
        const auto r = solver.solveWithin(open, budget);
        EXPECT_FALSE(r.exact) << c.name;
        EXPECT_LE(solver.spent(), c.most) << c.name;
        EXPECT_GT(solver.spent(), c.most * 9 / 10) << c.name;
    }
}

}  // namespace
