// The offline match screen as it really runs: a whole match against the computer, and one
// frame of a match in progress while the computer keeps its ~600 decision ticks waiting.
#include <benchmark/benchmark.h>

#include <string>

#include "ai/opponent/Opponent.h"
#include "bench/HeadlessGame.h"
#include "core/match/TimeManager.h"
#include "platform/ui/Image.h"

namespace {

using bench::Game;
using bench::kFrame;

// A whole match, first line to the result screen; the rate counter is frames of match
// logic per second of processor time.
void BM_WholeOfflineMatch(benchmark::State& state)
{
    Game g;
    std::int64_t frames = 0;
    for (auto _ : state) {
        g.startMatch();
        while (g.engine.sceneName() == "SampleScene") {
            if (g.playersMove()) g.tapFirstFreeLine();
            g.engine.frame(kFrame);
            ++frames;
        }
        if (g.engine.sceneName() != "GameOver") state.SkipWithError("the match did not reach the result screen");
    }
    state.counters["frames_per_match"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeOfflineMatch)->Unit(benchmark::kMillisecond);

// One frame of a match in progress, twelve seconds in: half the board drawn, the
// computer's ~600 ticks waiting. The player's bar is topped up so the match never ends.
void BM_MatchFrameWhileTheComputerWaits(benchmark::State& state)
{
    Game g;
    g.startMatch();
    while (g.engine.time().time < 12) {
        if (g.playersMove()) g.tapFirstFreeLine();
        g.engine.frame(kFrame);
    }
    auto* timer = g.engine.scene().findComponent<TimeManager>();
    const auto waiting = g.engine.scene().scheduler().liveCount();
    if (waiting < 590) state.SkipWithError("the computer's ticks did not build up");
    for (auto _ : state) {
        timer->Fillbar_Player1->setFillAmount(1);
        timer->Fillbar_Player2->setFillAmount(1);
        g.engine.frame(kFrame);
    }
    state.counters["waiting_sequences"] = static_cast<double>(waiting);
}
BENCHMARK(BM_MatchFrameWhileTheComputerWaits)->Unit(benchmark::kMicrosecond);

}  // namespace
