// How long one slice of the computer's thinking takes where the game has no threads: 40
// whole games of Expert against Hard on the search board, every move of Expert's worked
// out a step at a time (MoveChooser::step, one step a frame in the browser build), each
// step timed. Built to WebAssembly by bench/web/ai-slices.sh and run under Node (V8, the
// engine of Chromium), or natively for comparison.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "ai/search/MoveChooser.h"
#include "ai/search/RandomBoards.h"

int main()
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> steps;
    double worstMove = 0;
    for (int g = 0; g < 40; ++g) {
        std::mt19937 rng(static_cast<unsigned>(7000 + g));
        auto random = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        Board board = boardWithRandomSpecials(rng);
        SearchBoard s(board, boxValuesOf(board), PlayerTurn::player1);
        MoveChooser mine(Level::Expert, random), other(Level::Hard, random);
        while (!s.over()) {
            if (s.toMove() == PlayerTurn::player1) {
                const auto m0 = Clock::now();
                auto t0 = m0;
                mine.begin(s);
                for (;;) {
                    const bool done = mine.step();
                    const auto t1 = Clock::now();
                    steps.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                    t0 = t1;
                    if (done) break;
                }
                worstMove = std::max(worstMove, std::chrono::duration<double, std::milli>(Clock::now() - m0).count());
                s.play(mine.line());
            } else {
                s.play(other.choose(s));
            }
        }
    }
    std::sort(steps.begin(), steps.end());
    std::printf("steps %zu median %.3f ms p99 %.3f ms worst %.3f ms; worst whole move %.1f ms\n", steps.size(),
                steps[steps.size() / 2], steps[steps.size() * 99 / 100], steps.back(), worstMove);
}
