#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "ai/search/Nimstring.h"
#include "ai/search/RandomBoards.h"

namespace {

Line H(int r, int c) { return {LineKind::Horizontal, r, c}; }
Line V(int r, int c) { return {LineKind::Vertical, r, c}; }

// Every line drawn except `free`.
SearchBoard boardWithFree(const std::vector<Line>& free)
{
    Board board;
    for (int i = 0; i < SearchBoard::kLines; ++i) lineValue(board, SearchBoard::lineAt(i)) = 2;
    for (Line l : free) lineValue(board, l) = 0;
    return SearchBoard(board, boxValuesOf(board), PlayerTurn::player1);
}

// Strings and coins played out with every move, declining coins included: whether the
// side to move wins (the side left without a move loses).
bool wins(SearchBoard& s, std::unordered_map<std::uint64_t, bool>& memo)
{
    if (s.over()) return false;
    if (auto it = memo.find(s.drawnMask()); it != memo.end()) return it->second;
    bool win = false;
    for (int l = 0; l < SearchBoard::kLines && !win; ++l) {
        if (s.drawn(l)) continue;
        const PlayerTurn mover = s.toMove();
        s.play(l);
        const bool again = s.toMove() == mover;
        const bool w = wins(s, memo);
        s.undo();
        win = again ? w : !w;
    }
    memo[s.drawnMask()] = win;
    return win;
}

struct Known {
    const char* name;
    std::vector<Line> free;
    int nimber;
};

class KnownNimbers : public ::testing::TestWithParam<Known> {};

TEST_P(KnownNimbers, Value)
{
    Nimstring nim;
    EXPECT_EQ(nim.value(boardWithFree(GetParam().free)), GetParam().nimber) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, KnownNimbers,
    ::testing::Values(
        // Corner box with its two border lines free: one coin on two strings.
        Known{"single_coin", {H(0, 0), V(0, 0)}, 1},
        // Two boxes in a row, open at both borders: a short chain.
        Known{"chain_of_two", {V(0, 0), V(0, 1), H(0, 1)}, 1},
        // Three in a row: any move there hands over a long chain.
        Known{"chain_of_three", {V(0, 0), V(0, 1), V(0, 2), H(0, 2)}, 0},
        // Two short chains, far apart: *1 + *1.
        Known{"two_short_chains", {V(0, 0), V(0, 1), H(0, 1), V(4, 0), V(4, 1), H(5, 1)}, 0},
        // A short chain and a long one: the short chain is the move that wins.
        Known{"short_and_long", {V(0, 0), V(0, 1), H(0, 1), V(4, 0), V(4, 1), V(4, 2), V(4, 3), H(5, 3)}, 1},
        // The four boxes of the top-left corner with only their inner lines free: a loop.
        Known{"loop_of_four", {V(0, 1), V(1, 1), H(1, 0), H(1, 1)}, 0},
        // Nothing left to play.
        Known{"nothing", {}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// On random small positions the nimber is 0 exactly when the side to move loses strings and
// coins played out with every move, and a position offering a long chain is loony (a win).
TEST(Nimstring, ZeroExactlyWhenTheSideToMoveLoses)
{
    Nimstring nim;
    int checked = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        Board board;
        SearchBoard s(board, boxValuesOf(board), PlayerTurn::player1);
        const int left = 8 + static_cast<int>(seed % 12);
        while (s.freeLines() > left) {
            std::array<std::int8_t, SearchBoard::kLines> free{};
            const int n = s.freeLineList(free);
            s.play(free[static_cast<std::size_t>(rng() % static_cast<unsigned>(n))]);
        }
        const int v = nim.value(s);
        ASSERT_NE(v, Nimstring::kUnknown);
        std::unordered_map<std::uint64_t, bool> memo;
        const bool w = wins(s, memo);
        // Take the boxes that are there for the taking first, as value() does; the player
        // who takes them moves on.
        EXPECT_EQ(v != 0, w) << "seed " << seed << " nimber " << v;
        ++checked;
    }
    EXPECT_EQ(checked, 200);
}

// Each line's nimber is the value of the position it leaves for the other side; lines that
// hand boxes over say what those boxes are worth.
TEST(Nimstring, OptionsAgreeWithValue)
{
    Nimstring nim;
    // The top-left block of four boxes with its top and left borders free, a short chain
    // and a long one along the bottom row.
    SearchBoard s = boardWithFree({H(0, 0), H(0, 1), V(0, 0), V(1, 0), V(0, 1), V(1, 1), H(1, 0), H(1, 1), V(0, 4),
                                   V(0, 5), H(0, 3), V(4, 0), V(4, 1), V(4, 2), V(4, 3), H(5, 3)});
    const auto options = nim.options(s);
    ASSERT_EQ(options.size(), static_cast<std::size_t>(s.freeLines()));
    int safe = 0, handingTwo = 0;
    for (const auto& o : options) {
        SearchBoard after = s;
        after.play(o.line);
        EXPECT_EQ(o.nimber, nim.value(after)) << "line " << o.line;
        EXPECT_EQ(o.safe, !s.givesBox(o.line));
        safe += o.safe;
        // The middle line of the short chain hands over both of its boxes.
        if (o.line == SearchBoard::lineIndex(V(0, 4))) {
            EXPECT_EQ(o.handed, 2);
        }
        handingTwo += o.handed == 2;
    }
    EXPECT_GT(safe, 0);
    EXPECT_GT(handingTwo, 0);
}

// Worked out a slice of parts at a time, each slice going on from the last, the options
// come out as in one go; a slice never reports a value it has not worked out.
TEST(Nimstring, SlicesGoOnWhereTheLastStopped)
{
    for (unsigned seed : {21u, 22u, 23u}) {
        std::mt19937 rng(seed);
        Board board;
        SearchBoard s(board, boxValuesOf(board), PlayerTurn::player1);
        // Safe lines at random until 36 are free: a middle game of a few hundred to a few
        // thousand parts, worked out 50 at a time.
        while (s.freeLines() > 36) {
            std::vector<int> safe;
            for (int l = 0; l < SearchBoard::kLines; ++l)
                if (!s.drawn(l) && s.closes(l) == 0 && !s.givesBox(l)) safe.push_back(l);
            if (safe.empty()) break;
            s.play(safe[std::uniform_int_distribution<std::size_t>(0, safe.size() - 1)(rng)]);
        }
        Nimstring whole(~std::size_t{0});
        const auto expected = whole.options(s);
        Nimstring sliced;
        std::vector<Nimstring::Option> got;
        int slices = 0;
        for (bool unknown = true; unknown && slices < 1000; ++slices) {
            got = sliced.options(s, 50, got);
            unknown = false;
            for (const auto& o : got) unknown = unknown || o.nimber == Nimstring::kUnknown;
        }
        EXPECT_GT(slices, 1) << "seed " << seed;
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].line, expected[i].line);
            EXPECT_EQ(got[i].nimber, expected[i].nimber) << "line " << got[i].line << ", seed " << seed;
            EXPECT_EQ(got[i].handed, expected[i].handed);
        }
    }
}

// Past its budget the value is unknown rather than wrong.
TEST(Nimstring, BudgetGivesUnknown)
{
    Nimstring tiny(3);
    Board board;
    const SearchBoard empty(board, boxValuesOf(board), PlayerTurn::player1);
    EXPECT_EQ(tiny.value(empty), Nimstring::kUnknown);
}

}  // namespace
