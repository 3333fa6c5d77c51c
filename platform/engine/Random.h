#pragma once
#include <cstdint>
#include <random>

// The one random generator of the app; a seed makes every draw repeatable.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : m_gen(seed) {}
    void seed(std::uint64_t s) { m_gen.seed(s); }
    // An integer from lo up to but not including hi; lo when the range is empty.
    int range(int lo, int hi);
    // A float from lo to hi, both ends included.
    float range(float lo, float hi);
    std::mt19937_64& generator() { return m_gen; }

private:
    std::mt19937_64 m_gen;
};
