// The review screen's frames while it works out a match: the worst frame must stay well
// under 16 ms, on a thread (the desktop) and in frame slices (the browser build).
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "HeadlessGame.h"
#include "platform/sdl/SdlRenderer.h"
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

// Argument 0: the thread; 1: frame slices; 2: frame slices, each frame drawn in full with
// the software renderer (the slowest way a frame is drawn).
void BM_ReviewFrames(benchmark::State& state)
{
    const bool slices = state.range(0) >= 1;
    const bool draw = state.range(0) == 2;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    TTF_Init();
    double worst = 0, frames = 0, matches = 0, wall = 0, worstStep = 0;
    for (auto _ : state) {
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            bench::Game g(seed);
            SdlRenderer renderer(sdl, g.assets.fontPath(false), g.assets.fontPath(true), nullptr);
            playAMatch(g);
            g.world.records.history.reviewIndex = 0;
            g.engine.loadSceneNow("Review");
            auto* review = g.engine.scene().findComponent<Review>();
            if (!review) {
                state.SkipWithError("no review screen");
                return;
            }
            review->slicesOnly = slices;
            // The pieces of work alone, as a frame slice does them, on the same match.
            if (slices && !g.world.records.history.matches().empty()) {
                MatchAnalysis alone(g.world.records.history.matches().front(), MatchAnalysis::Limits{18, 600, 3});
                for (bool more = true; more;) {
                    const auto t0 = std::chrono::steady_clock::now();
                    more = alone.step(ReviewAnalyser::kSlice);
                    worstStep = std::max(worstStep, std::chrono::duration<double, std::milli>(
                                                        std::chrono::steady_clock::now() - t0).count());
                }
            }
            const auto started = std::chrono::steady_clock::now();
            for (int i = 0; i < 100000; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                if (draw) renderer.invalidate();
                g.engine.frame(bench::kFrame, draw ? &renderer : nullptr);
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
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    TTF_Quit();
    state.counters["worst_frame_ms"] = worst;
    if (slices) state.counters["worst_slice_ms"] = worstStep;
    state.counters["frames_per_match"] = frames / std::max(1.0, matches);
    state.counters["ms_per_match"] = wall / std::max(1.0, matches);
}
BENCHMARK(BM_ReviewFrames)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
