// The offline match screen as it really runs: a whole match against the computer, and one
// frame of a match in progress while the computer keeps its ~600 decision ticks waiting.
#include <benchmark/benchmark.h>

#include <string>

#include "ai/opponent/Opponent.h"
#include "core/board/Tavo_Array.h"
#include "core/match/TimeManager.h"
#include "platform/ads/DesktopAdverts.h"
#include "platform/device/NullLog.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/RecordingAudioPlayer.h"
#include "platform/rooms/NullRoomService.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/InMemorySettingsStore.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Image.h"
#include "platform/web/NullWebClient.h"
#include "app/GameWorld.h"
#include "core/board/BoardRules.h"

namespace {

constexpr double kFrame = 1.0 / 60;

struct Game {
    InMemorySettingsStore settings;
    NullLog log;
    HeadlessDevice device{&log};
    RecordingAudioPlayer audio{Assets::defaultRoot(), &log};
    NullRoomService rooms;
    DesktopAdverts ads{&log};
    NullWebClient web;
    DeploymentSettings deployment;
    SdlPictureDecoder decoder;
    Services services{&settings, &log, &device, &audio, &rooms, &ads, &web, &deployment};
    Assets assets{Assets::defaultRoot(), &decoder, &log};
    Engine engine{services, assets, 1};
    GameWorld world{engine};
    Tavo_Array& board = world.records.offline;

    Game() { registerGameScreens(engine, world); }

    void startMatch()
    {
        clearMatch(board);
        engine.loadSceneNow("SampleScene");
        engine.frame(kFrame);
    }

    // The player draws the first free line in reading order, through the real input path.
    bool tapFirstFreeLine()
    {
        std::string name;
        for (int r = 0; r < 6 && name.empty(); ++r)
            for (int c = 0; c < 5 && name.empty(); ++c)
                if (board.LineH[r][c] == 0) name = "LineH_" + std::to_string(r) + "_" + std::to_string(c);
        for (int r = 0; r < 5 && name.empty(); ++r)
            for (int c = 0; c < 6 && name.empty(); ++c)
                if (board.LineV[r][c] == 0) name = "LineV_" + std::to_string(r) + "_" + std::to_string(c);
        Vec2 where;
        if (name.empty() || !engine.scene().ui().tapTarget(name, where).empty()) return false;
        engine.pointerDown(where);
        engine.pointerUp(where);
        return true;
    }

    bool playersMove() const { return board.mTurn == PlayerTurn::player1 && !board.isClick; }
};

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
