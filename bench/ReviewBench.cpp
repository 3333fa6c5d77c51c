// The review screen's frames while it works out a match: the worst frame must stay well
// under 16 ms, on a thread (the desktop) and in frame slices (the browser build).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "HeadlessGame.h"
#include "shell/review/Review.h"

namespace {

// A whole match against the computer at the real match screen, the player drawing the
// first free line each turn, until the result screen has kept it.
void playAMatch(bench::Game& g)
{
    g.startMatch();
    for (int i = 0; i < 200000 && g.engine.sceneName() == "SampleScene"; ++i) {
        if (g.playersMove()) g.tapFirstFreeLine();
        g.engine.frame(bench::kFrame);
    }
    g.engine.frame(bench::kFrame);
}

// Argument 0: the thread; 1: frame slices.
void BM_ReviewFrames(benchmark::State& state)
{
    const bool slices = state.range(0) == 1;
    double worst = 0, frames = 0, matches = 0, wall = 0;
    for (auto _ : state) {
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            bench::Game g(seed);
            playAMatch(g);
            g.world.records.history.reviewIndex = 0;
            g.engine.loadSceneNow("Review");
            auto* review = g.engine.scene().findComponent<Review>();
            if (!review) {
                state.SkipWithError("no review screen");
                return;
            }
            review->slicesOnly = slices;
            const auto started = std::chrono::steady_clock::now();
            for (int i = 0; i < 100000; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                g.engine.frame(bench::kFrame);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                worst = std::max(worst, ms);
                ++frames;
                if (review->analyser() && review->analyser()->done()) break;
                // A frame's share of real time: the thread works between frames as it would.
                if (!slices) std::this_thread::sleep_for(std::chrono::microseconds(16600) - std::chrono::microseconds(static_cast<long>(ms * 1000)));
            }
            wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            ++matches;
        }
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["frames_per_match"] = frames / std::max(1.0, matches);
    state.counters["ms_per_match"] = wall / std::max(1.0, matches);
}
BENCHMARK(BM_ReviewFrames)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
