#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ai/search/ExactSolver.h"
#include "ai/search/MoveChooser.h"
#include "ai/search/RandomBoards.h"
#include "RandomPositions.h"

namespace {

// Plain minimax over every line, nothing remembered and nothing cut: the reference.
int bruteForce(SearchBoard& s)
{
    if (s.over()) return 0;
    int best = -1000;
    for (int l = 0; l < SearchBoard::kLines; ++l) {
        if (s.drawn(l)) continue;
        const PlayerTurn mover = s.toMove();
        const int points = s.play(l);
        const int v = s.toMove() == mover ? points + bruteForce(s) : points - bruteForce(s);
        s.undo();
        best = std::max(best, v);
    }
    return best;
}

TEST(ExactSolver, MatchesBruteForceOnSmallEndgames)
{
    ExactSolver solver;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SearchBoard s = scatteredEndgame(seed, 5 + static_cast<int>(seed % 5));
        SearchBoard ref = s;
        const int exact = bruteForce(ref);
        const auto result = solver.solve(s);
        ASSERT_EQ(result.value, exact) << "seed " << seed;
        // The line it names really secures that value.
        const PlayerTurn mover = s.toMove();
        const int points = s.play(result.line);
        SearchBoard after = s;
        const int rest = bruteForce(after);
        EXPECT_EQ(s.toMove() == mover ? points + rest : points - rest, exact) << "seed " << seed;
    }
}

// Expert's chosen line on an endgame keeps the solver's value.
TEST(Expert, MoveKeepsTheExactValueOnRandomEndgames)
{
    MoveChooser expert(Level::Expert, [](int) { return 0; });
    for (unsigned seed = 100; seed < 130; ++seed) {
        SearchBoard s = scatteredEndgame(seed, 9);
        SearchBoard ref = s;
        const int exact = bruteForce(ref);
        const int line = expert.choose(s);
        const PlayerTurn mover = s.toMove();
        const int points = s.play(line);
        const int rest = bruteForce(s);
        EXPECT_EQ(s.toMove() == mover ? points + rest : points - rest, exact) << "seed " << seed;
    }
}

struct SafeCase {
    const char* name;
    std::vector<Line> drawn;
};

Line H(int r, int c) { return {LineKind::Horizontal, r, c}; }
Line V(int r, int c) { return {LineKind::Vertical, r, c}; }

class HardKeepsBoxes : public ::testing::TestWithParam<SafeCase> {};

// Wherever a line exists that leaves no box with three sides, Hard draws one such line (or
// takes a box), for every pick of its random choice.
TEST_P(HardKeepsBoxes, NeverDrawsAThirdSideWhileASafeLineExists)
{
    Board board;
    for (Line l : GetParam().drawn) lineValue(board, l) = 2;
    const SearchBoard s(board, boxValuesOf(board), PlayerTurn::player2);
    for (int k = 0; k < 60; ++k) {
        MoveChooser hard(Level::Hard, [k](int n) { return k % n; });
        const int line = hard.choose(s);
        ASSERT_GE(line, 0);
        ASSERT_FALSE(s.drawn(line));
        EXPECT_TRUE(s.closes(line) > 0 || !s.givesBox(line)) << GetParam().name << " pick " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, HardKeepsBoxes,
    ::testing::Values(SafeCase{"empty", {}},
                      SafeCase{"two-sided corner", {H(0, 0), V(0, 0)}},
                      SafeCase{"row of two-sided boxes", {H(0, 0), H(1, 0), H(0, 1), H(1, 1), H(0, 2), H(1, 2)}},
                      SafeCase{"one safe line left",
                               {H(0, 0), H(0, 1), H(0, 2), H(0, 3), H(0, 4), H(2, 0), H(2, 1), H(2, 2), H(2, 3), H(2, 4),
                                H(4, 0), H(4, 1), H(4, 2), H(4, 3), H(4, 4), V(1, 0), V(1, 1), V(1, 2), V(1, 3), V(1, 4),
                                V(1, 5), V(3, 0), V(3, 1), V(3, 2), V(3, 3), V(3, 4), V(3, 5)}},
                      SafeCase{"box to take beside safe lines", {H(0, 0), V(0, 0), H(1, 0)}}),
    [](const auto& param) {
        std::string n = param.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// With no safe line left, a long chain and the bomb alone: Hard hands over the bomb.
TEST(Hard, HandsOverTheBombRatherThanAChain)
{
    Board board;
    // Every line drawn except the top border row's five lines and the vertical lines
    // between the top row's boxes, and the bottom-right box's right side: the top row is
    // a chain of five, box (4, 4) stands alone with two free sides.
    for (int i = 0; i < SearchBoard::kLines; ++i) lineValue(board, SearchBoard::lineAt(i)) = 2;
    for (int c = 0; c < 5; ++c) lineValue(board, H(0, c)) = 0;
    for (int c = 1; c < 5; ++c) lineValue(board, V(0, c)) = 0;
    lineValue(board, H(0, 1)) = 2;
    lineValue(board, H(0, 2)) = 2;
    lineValue(board, H(0, 3)) = 2;
    lineValue(board, V(4, 5)) = 0;
    lineValue(board, H(5, 4)) = 0;
    BoxValues values;
    for (auto& row : values.points)
        for (int& v : row) v = 1;
    values.points[4][4] = -1;
    const SearchBoard s(board, values, PlayerTurn::player2);
    MoveChooser hard(Level::Hard, [](int) { return 0; });
    const int line = hard.choose(s);
    const auto& beside = SearchBoard::boxesOf(line);
    EXPECT_TRUE(beside[0] == 24 || beside[1] == 24) << "line " << line;
}

// The side that takes an opened chain keeps control when more chains follow: it hands back
// the last two boxes instead of taking them and opening the next chain.
TEST(Hard, HandsBackTwoBoxesToKeepControl)
{
    Board board;
    for (int i = 0; i < SearchBoard::kLines; ++i) lineValue(board, SearchBoard::lineAt(i)) = 2;
    // Row 0: boxes (0,3) and (0,4) are what is left of an opened chain, (0,3) with three
    // sides; the line out of (0,4) is the right border. Rows 2 and 4: chains of five, open
    // at both borders.
    lineValue(board, V(0, 4)) = 0;
    lineValue(board, V(0, 5)) = 0;
    for (int row : {2, 4})
        for (int c = 0; c <= 5; ++c) lineValue(board, V(row, c)) = 0;
    const SearchBoard s(board, boxValuesOf(board), PlayerTurn::player2);
    ASSERT_EQ(s.sides(3), 3);
    ASSERT_EQ(s.sides(4), 2);
    MoveChooser hard(Level::Hard, [](int) { return 0; });
    EXPECT_EQ(hard.choose(s), SearchBoard::lineIndex(V(0, 5)));
    // With nothing after this chain, it simply takes both.
    Board last = board;
    for (int row : {2, 4})
        for (int c = 0; c <= 5; ++c) lineValue(last, V(row, c)) = 2;
    const SearchBoard end(last, boxValuesOf(last), PlayerTurn::player2);
    EXPECT_EQ(hard.choose(end), SearchBoard::lineIndex(V(0, 4)));
}

// Whole games between two levels on the search board, sides swapped every other game.
// Returns the stronger level's wins.
int tournament(Level strong, Level weak, int games)
{
    int wins = 0;
    for (int g = 0; g < games; ++g) {
        std::mt19937 rng(static_cast<unsigned>(1000 + g));
        auto random = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        Board board = boardWithRandomSpecials(rng);
        SearchBoard s(board, boxValuesOf(board), PlayerTurn::player1);
        const PlayerTurn strongSide = g % 2 ? PlayerTurn::player1 : PlayerTurn::player2;
        // The game's budgets: counted in work, not time, so the outcome hangs on the
        // seeds, not on how busy the machine is.
        MoveChooser a(strong, random, 32), b(weak, random, 32);
        while (!s.over()) s.play(s.toMove() == strongSide ? a.choose(s) : b.choose(s));
        if (s.score(strongSide) > s.score(otherSide(strongSide))) ++wins;
    }
    return wins;
}

TEST(Levels, HardBeatsEasy)
{
    EXPECT_GE(tournament(Level::Hard, Level::Easy, 40), 30);
}

TEST(Levels, ExpertBeatsHard)
{
    const int games = 40;
    const int wins = tournament(Level::Expert, Level::Hard, games);
    EXPECT_GE(wins, games * 3 / 4) << wins << " of " << games;
}

}  // namespace
