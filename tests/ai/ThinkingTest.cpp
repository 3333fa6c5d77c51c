#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "ai/search/MoveChooser.h"
#include "ai/search/RandomBoards.h"
#include "ai/search/Thinking.h"
#include "core/board/BoardRules.h"

namespace {

// A position with `left` lines free from a seeded game of Hard against Hard: the middle
// game, where Expert's move takes the most work.
SearchBoard playedTo(unsigned seed, int left)
{
    std::mt19937 rng(seed);
    auto random = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Board board = boardWithRandomSpecials(rng);
    SearchBoard s(board, boxValuesOf(board), PlayerTurn::player1);
    MoveChooser hard(Level::Hard, random);
    while (s.freeLines() > left) s.play(hard.choose(s));
    return s;
}

MoveChooser expert()
{
    return MoveChooser(Level::Expert, [](int) { return 0; });
}

int thinkToTheEnd(Thinking& thinking, MoveChooser& chooser, const SearchBoard& board, int& polls)
{
    int owner = 0;
    thinking.start(chooser, board, &owner);
    polls = 1;
    while (!thinking.poll(&owner)) {
        ++polls;
        if (thinking.mode() == Thinking::Mode::Thread) std::this_thread::yield();
    }
    return thinking.line();
}

struct Case {
    unsigned seed;
    int left;
};

class ThinkingAgrees : public ::testing::TestWithParam<Case> {};

// A slice a frame, a thread of its own, or all at once: the same line, because the work
// is counted, not timed.
TEST_P(ThinkingAgrees, WithChooseWhicheverWayItRuns)
{
    const SearchBoard board = playedTo(GetParam().seed, GetParam().left);
    auto direct = expert();
    const int line = direct.choose(board);
    ASSERT_GE(line, 0);
    ASSERT_FALSE(board.drawn(line));
    for (auto mode : {Thinking::Mode::Slices, Thinking::Mode::Thread}) {
        Thinking thinking(mode);
        auto chooser = expert();
        int polls = 0;
        EXPECT_EQ(thinkToTheEnd(thinking, chooser, board, polls), line) << (mode == Thinking::Mode::Thread ? "thread" : "slices");
        if (mode == Thinking::Mode::Slices) {
            EXPECT_LE(polls, MoveChooser::kMostSteps);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, ThinkingAgrees,
                         ::testing::Values(Case{11, 44}, Case{12, 38}, Case{13, 36}, Case{14, 34}, Case{15, 30}));

// A move that needs a search takes several slices; stopping it midway and starting again
// gives the same line, and a stopped move is never reported as done.
TEST(Thinking, StoppedMidwayAndStartedAgain)
{
    const SearchBoard board = playedTo(14, 34);
    auto reference = expert();
    const int line = reference.choose(board);
    for (auto mode : {Thinking::Mode::Slices, Thinking::Mode::Thread}) {
        Thinking thinking(mode);
        auto chooser = expert();
        int a = 0, b = 0;
        thinking.start(chooser, board, &a);
        if (mode == Thinking::Mode::Slices) {
            EXPECT_FALSE(thinking.poll(&a)) << "a search of 34 lines takes more than a slice";
        }
        EXPECT_FALSE(thinking.poll(&b)) << "someone else's move";
        thinking.stop(&b);
        EXPECT_TRUE(thinking.thinking(&a)) << "stopped only by its owner";
        thinking.stop(&a);
        EXPECT_FALSE(thinking.thinking(&a));
        EXPECT_FALSE(thinking.poll(&a));
        // A fresh chooser: the tables of the stopped move hold only true values, but a
        // chooser with other tables may find its line with other work.
        auto again = expert();
        int polls = 0;
        EXPECT_EQ(thinkToTheEnd(thinking, again, board, polls), line);
    }
}

// The computer and the hint of a match use one set of tables, made only when a move first
// needs them.
TEST(Thinking, ChoosersShareTablesMadeAtTheFirstSearch)
{
    auto tables = std::make_shared<MoveChooserTables>();
    MoveChooser computer(Level::Hard, [](int) { return 0; }, MoveChooser::kExactLines, MoveChooser::Budgets{}, tables);
    MoveChooser hint(Level::Expert, [](int) { return 0; }, MoveChooser::kExactLines, MoveChooser::Budgets{}, tables);
    EXPECT_EQ(tables->bytes(), 0u);
    EXPECT_EQ(computer.tables(), hint.tables());
    const SearchBoard board = playedTo(12, 28);
    hint.choose(board);
    const std::size_t held = tables->bytes();
    EXPECT_GT(held, 0u);
    computer.choose(board);
    EXPECT_EQ(tables->bytes(), held);
    EXPECT_LE(held, std::size_t{16} << 20);
}

}  // namespace
