// One frame of a busy match screen: 600 sequences waiting (as the computer opponent keeps),
// a 250-object UI tree with a dozen components; logic and layout apart from rendering.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include "platform/engine/Engine.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

class Waiter : public Component {
public:
    // One new sequence a frame, each waiting 10 s: about 600 alive at any time.
    void update() override { startSequence(waitLong()); }
    Sequence waitLong() { co_await wait(10.0); }
};

class Ticker : public Component {
public:
    Text* label = nullptr;
    int n = 0;
    void update() override { label->text = std::to_string(++n % 100); }
};

void buildBusyScreen(Scene& s)
{
    Node& root = s.ui().root();
    auto pic = Assets::solid(64, 16, 0x3355ffff);
    auto& board = root.add<Node>("Board");
    board.size = {600, 600};
    for (int i = 0; i < 240; ++i) {
        auto& b = board.add<Button>("Line" + std::to_string(i), pic);
        b.size = {40, 10};
        b.position = {static_cast<float>((i % 16) * 36 - 270), static_cast<float>((i / 16) * 36 - 270)};
    }
    for (int i = 0; i < 10; ++i) {
        auto& t = root.add<Text>("Label" + std::to_string(i), "0", 32);
        t.size = {120, 40};
        t.position = {0, static_cast<float>(-600 + i * 50)};
        s.add<Ticker>().label = &t;
    }
    s.add<Waiter>();
}

struct World {
    Services services;
    Assets assets{Assets::defaultRoot(), nullptr, nullptr};
    Engine engine{services, assets, 1};
    World()
    {
        engine.registerScene("Busy", buildBusyScreen);
        engine.loadSceneNow("Busy");
        for (int i = 0; i < 620; ++i) engine.frame(1.0 / 60);
    }
};

void layoutPass(Node& n, float& sink)
{
    if (!n.active()) return;
    Rect r = n.worldRect();
    sink += r.x;
    for (auto& c : n.children()) layoutPass(*c, sink);
}

void BM_FrameLogicAndLayout(benchmark::State& state)
{
    World w;
    if (w.engine.scene().scheduler().liveCount() < 590) state.SkipWithError("sequences did not build up");
    float sink = 0;
    for (auto _ : state) {
        w.engine.frame(1.0 / 60);
        layoutPass(w.engine.scene().ui().root(), sink);
        w.engine.scene().ui().hitTest({360, 640});
    }
    benchmark::DoNotOptimize(sink);
    state.counters["sequences"] = static_cast<double>(w.engine.scene().scheduler().liveCount());
}
BENCHMARK(BM_FrameLogicAndLayout)->Unit(benchmark::kMicrosecond);

void BM_FrameRenderSoftware(benchmark::State& state)
{
    World w;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    TTF_Init();
    {
        SdlRenderer r(sdl, w.assets.fontPath(false), w.assets.fontPath(true), nullptr);
        for (auto _ : state) {
            r.invalidate();  // draw every frame in full, as if everything had changed
            r.beginFrame({0, 0, 0, 255});
            w.engine.render(r);
        }
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    TTF_Quit();
}
BENCHMARK(BM_FrameRenderSoftware)->Unit(benchmark::kMicrosecond);

// The same screen when nothing on it changed: the draw calls are written down, found equal
// to the picture already drawn, and not drawn again.
void BM_FrameRenderUnchanged(benchmark::State& state)
{
    World w;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    TTF_Init();
    {
        SdlRenderer r(sdl, w.assets.fontPath(false), w.assets.fontPath(true), nullptr);
        r.beginFrame({0, 0, 0, 255});
        w.engine.render(r);
        for (auto _ : state) {
            r.beginFrame({0, 0, 0, 255});
            w.engine.render(r);
        }
        state.counters["frames_drawn"] = static_cast<double>(r.framesDrawn());
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    TTF_Quit();
}
BENCHMARK(BM_FrameRenderUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
