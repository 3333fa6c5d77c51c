/*
 * Checks that seeded draws stay within their limits, where integer ranges leave out the upper end
 * and float ranges may touch both, and that equal seeds give equal draws.
 */
#include <gtest/gtest.h>

#include "platform/engine/Random.h"

TEST(Random, IntegerRangeExcludesUpperBound)
{
    Random r(7);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        sawLow |= v == 0;
    }
    EXPECT_TRUE(sawLow);
    // An empty range gives its lower bound.
    EXPECT_EQ(r.range(5, 5), 5);
}

TEST(Random, FloatRangeStaysInsideBothEnds)
{
    Random r(9);
    for (int i = 0; i < 2000; ++i) {
        float v = r.range(0.95f, 1.05f);
        ASSERT_GE(v, 0.95f);
        ASSERT_LE(v, 1.05f);
    }
}

TEST(Random, SameSeedSameDraws)
{
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.range(0, 10000), b.range(0, 10000));
}
