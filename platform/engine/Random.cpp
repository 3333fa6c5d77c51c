#include "platform/engine/Random.h"

int Random::range(int lo, int hi)
{
    if (hi <= lo + 1) return lo;
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(m_gen);
}

float Random::range(float lo, float hi)
{
    if (!(hi > lo)) return lo;
    // Draw on a closed grid so that both ends can come up.
    constexpr std::uint64_t steps = 1u << 24;
    std::uniform_int_distribution<std::uint64_t> d(0, steps);
    double t = static_cast<double>(d(m_gen)) / static_cast<double>(steps);
    return static_cast<float>(lo + (hi - lo) * t);
}
