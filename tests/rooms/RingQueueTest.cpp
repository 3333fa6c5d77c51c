#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "server/rooms/RingQueue.h"

namespace {

// Pushes and pops in the given pattern and checks the ring against a deque after every step:
// its order, its ends and its indexing across the wrap-around and every growth.
struct Pattern {
    const char* name;
    int rounds;
    int pushes;  // per round
    int pops;    // per round, after the pushes
};

class RingQueuePatterns : public ::testing::TestWithParam<Pattern> {};

TEST_P(RingQueuePatterns, KeepsTheOrderOfADequeThroughWrapsAndGrowth)
{
    const Pattern& p = GetParam();
    RingQueue<int> ring;
    std::deque<int> expected;
    int next = 0;
    const auto same = [&] {
        ASSERT_EQ(ring.size(), expected.size());
        ASSERT_EQ(ring.empty(), expected.empty());
        if (expected.empty()) return;
        EXPECT_EQ(ring.front(), expected.front());
        EXPECT_EQ(ring.back(), expected.back());
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(ring[i], expected[i]) << "at " << i;
    };
    for (int r = 0; r < p.rounds; ++r) {
        for (int i = 0; i < p.pushes; ++i) {
            ring.push_back(next);
            expected.push_back(next++);
            same();
        }
        for (int i = 0; i < p.pops && !expected.empty(); ++i) {
            ring.pop_front();
            expected.pop_front();
            same();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RingQueuePatterns,
                         ::testing::Values(Pattern{"SteadyAtTheKeptCount", 200, 1, 1},   // an object's stream
                                           Pattern{"GrowsWhileWrapped", 40, 5, 3},        // the head moves, then it grows
                                           Pattern{"FillsThenEmpties", 3, 100, 100},      // past several doublings and back
                                           Pattern{"DrainsInBursts", 30, 9, 12}),         // empty again and again
                         [](const ::testing::TestParamInfo<Pattern>& row) { return std::string(row.param.name); });

TEST(RingQueue, APoppedSlotLetsGoOfWhatItHeld)
{
    RingQueue<std::shared_ptr<int>> ring;
    const auto held = std::make_shared<int>(7);
    ring.push_back(held);
    ring.push_back(std::make_shared<int>(8));
    EXPECT_EQ(held.use_count(), 2);
    ring.pop_front();
    EXPECT_EQ(held.use_count(), 1);  // a frame is not kept alive by the ring after it left
    EXPECT_EQ(*ring.front(), 8);
}

}  // namespace
