#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <regex>
#include <string>

#include "platform/sdl/DesktopApp.h"
#include "platform/ui/Effect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "support/HeadlessHost.h"

namespace {

// A component with no per-frame work of its own.
struct Plain : Component {};

// A component with per-frame work that may change the screen by itself.
struct Ticking : Component {
    int updates = 0;
    void update() override { ++updates; }
};

// Per-frame work that only follows what input changed, and says so.
struct Following : Component {
    void update() override {}
    bool needsFrames() const override { return false; }
};

// Waits in game time, then runs what it was given.
struct Waiter : Component {
    double seconds = 2;
    std::function<void()> then;
    void start() override { startSequence(run()); }
    Sequence run()
    {
        co_await wait(seconds);
        if (then) then();
    }
};

struct Polling : Component {
    void start() override { startSequence(run()); }
    Sequence run()
    {
        co_await waitUntil([] { return false; });
    }
};

constexpr double kFrame = 1.0 / 60.0;

}  // namespace

// After a screen settles, the engine says whether the next frame could change anything by
// itself; only then may a window sleep.
TEST(EngineQuiet, OnlyScreensWithNothingRunningAreQuiet)
{
    struct Case {
        const char* what;
        std::function<void(Scene&)> build;
        bool quiet;
    };
    const Case cases[] = {
        {"an empty screen", [](Scene&) {}, true},
        {"a component without per-frame work", [](Scene& s) { s.add<Plain>(); }, true},
        {"a component with its own update", [](Scene& s) { s.add<Ticking>(); }, false},
        {"a switched-off component with its own update", [](Scene& s) { s.add<Ticking>().setEnabled(false); }, true},
        {"per-frame work that declares it only follows input", [](Scene& s) { s.add<Following>(); }, true},
        {"a sequence waiting for a condition", [](Scene& s) { s.add<Polling>(); }, false},
        {"a running tween",
         [](Scene& s) {
             auto& n = s.ui().root().add<Image>("Box", Assets::solid(4, 4, 0xffffffff));
             s.ui().tweens().fade(n, 0, 1, 60, Ease::Linear);
         },
         false},
        {"a playing looped effect",
         [](Scene& s) {
             s.ui().root().add<Effect>("Fire",
                                       std::vector<PicturePtr>{Assets::solid(4, 4, 0xff0000ff), Assets::solid(4, 4, 0xffff00ff)});
         },
         false},
        {"a hidden effect", [](Scene& s) {
             auto& e = s.ui().root().add<Effect>("Fire", std::vector<PicturePtr>{Assets::solid(4, 4, 0xff0000ff)});
             e.setActive(false);
         },
         true},
        {"a panel still opening",
         [](Scene& s) {
             auto& p = s.ui().root().add<Panel>("Popup");
             p.duration = 100;
             p.setBool("open", true);
         },
         false},
    };
    for (const auto& c : cases) {
        HeadlessHost host(1, false);
        host.engine.registerScene("Case", c.build);
        ASSERT_TRUE(host.engine.loadSceneNow("Case"));
        EXPECT_FALSE(host.engine.quiet().quiet) << c.what << ": a screen that has not started yet";
        for (int i = 0; i < 5; ++i) host.engine.frame(kFrame);
        EXPECT_EQ(host.engine.quiet().quiet, c.quiet) << c.what;
    }
}

TEST(EngineQuiet, ASleepingSequenceGivesItsWakeUpAndItsFrameIsFollowedUp)
{
    HeadlessHost host(1, false);
    bool woke = false;
    host.engine.registerScene("Wait", [&](Scene& s) {
        auto& w = s.add<Waiter>();
        w.then = [&] { woke = true; };
    });
    ASSERT_TRUE(host.engine.loadSceneNow("Wait"));
    host.engine.frame(kFrame);
    host.engine.frame(kFrame);
    Engine::Quiet q = host.engine.quiet();
    ASSERT_TRUE(q.quiet);
    EXPECT_NEAR(q.wakeAt - host.engine.time().time, 2 - kFrame, 1e-6);
    // One long frame over the whole sleep: game time reaches the wake-up, the sequence runs.
    host.engine.frame(q.wakeAt - host.engine.time().time);
    EXPECT_TRUE(woke);
    EXPECT_FALSE(host.engine.quiet().quiet) << "what the sequence changed gets a frame of its own";
    host.engine.frame(kFrame);
    EXPECT_TRUE(host.engine.quiet().quiet);
    EXPECT_EQ(host.engine.quiet().wakeAt, std::numeric_limits<double>::infinity());

    host.engine.pointerDown({10, 10});
    EXPECT_FALSE(host.engine.quiet().quiet) << "input waits for its frame";
}

TEST(EngineQuiet, ANetworkSourceIsPolledOnlyWhileItHasWork)
{
    HeadlessHost host(1, false);
    bool live = true;
    int polls = 0;
    // A request that is answered during the fourth poll.
    host.engine.addPoller([&] { live = ++polls < 4; }, [&] { return live; });
    host.engine.registerScene("Still", [](Scene&) {});
    ASSERT_TRUE(host.engine.loadSceneNow("Still"));
    for (int i = 0; i < 3; ++i) host.engine.frame(kFrame);
    EXPECT_EQ(polls, 3);
    EXPECT_TRUE(host.engine.quiet().quiet);
    EXPECT_TRUE(host.engine.quiet().networkLive);
    host.engine.frame(kFrame);
    EXPECT_FALSE(host.engine.quiet().networkLive);
    EXPECT_FALSE(host.engine.quiet().quiet) << "the frame that heard the last of a source is followed up";
    host.engine.frame(kFrame);
    EXPECT_TRUE(host.engine.quiet().quiet);
}

// A real window (SDL's dummy video driver): a still screen sleeps instead of running frames,
// and a sequence waiting in game time still wakes on time; a screen with per-frame work runs
// at the display's rate.
TEST(IdleWindow, SleepsOnAStillScreenAndWakesForATimedSequence)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    struct Case {
        bool ticking;
        double wait;
    };
    for (const Case c : {Case{false, 0.7}, Case{true, 0.5}}) {
        HeadlessHost host(1, false);
        double wokeAt = 0;
        host.engine.registerScene("Wait", [&](Scene& s) {
            if (c.ticking) s.add<Ticking>();
            auto& w = s.add<Waiter>();
            w.seconds = c.wait;
            w.then = [&] {
                wokeAt = host.engine.time().time;
                host.device.quit();
            };
        });
        ASSERT_TRUE(host.engine.loadSceneNow("Wait"));
        AppOptions options;
        options.windowWidth = 180;
        options.windowHeight = 320;
        DesktopApp app(options, host.engine, host.log, host.device);
        ASSERT_TRUE(app.open());
        const auto began = std::chrono::steady_clock::now();
        ASSERT_EQ(app.run(), 0);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_GE(wokeAt, c.wait);
        EXPECT_GE(took, c.wait - 0.02) << "game time kept to the clock";
        EXPECT_LT(took, c.wait + 0.5);
        std::smatch m;
        std::string line;
        for (const auto& l : host.log.lines())
            if (l.find("frames run") != std::string::npos) line = l;
        ASSERT_TRUE(std::regex_search(line, m, std::regex(R"((\d+) frames run and \d+ drawn .*, (\d+) idle waits)"))) << line;
        const int frames = std::stoi(m[1]), waits = std::stoi(m[2]);
        if (c.ticking) {
            EXPECT_GT(frames, 20) << "per-frame work keeps the display's rate";
            EXPECT_EQ(waits, 0);
        } else {
            EXPECT_LT(frames, 10) << "a still screen sleeps: " << line;
            EXPECT_GE(waits, 1);
        }
    }
}

// The time a quiet game slept passes without a frame: a sequence still wakes on time, and a
// panel that input opens in the next, ordinary frame animates from its first step.
TEST(EngineQuiet, SleptTimePassesWithoutAFrameSoWhatInputStartsStillAnimates)
{
    HeadlessHost host(1, false);
    bool woke = false;
    Panel* popup = nullptr;
    host.engine.registerScene("Wait", [&](Scene& s) {
        auto& w = s.add<Waiter>();
        w.then = [&] { woke = true; };
        popup = &s.ui().root().add<Panel>("Popup");
    });
    ASSERT_TRUE(host.engine.loadSceneNow("Wait"));
    host.engine.frame(kFrame);
    host.engine.frame(kFrame);
    const Engine::Quiet q = host.engine.quiet();
    ASSERT_TRUE(q.quiet);
    const std::uint64_t frames = host.engine.time().frameCount;
    host.engine.passTime(q.wakeAt - host.engine.time().time - kFrame);
    EXPECT_EQ(host.engine.time().frameCount, frames);
    EXPECT_FALSE(woke);
    popup->setBool("open", true);
    host.engine.frame(kFrame);
    EXPECT_TRUE(woke) << "the frame after the sleep reaches the wake-up";
    EXPECT_TRUE(popup->animating()) << "one ordinary frame into its opening, not opened at once";
}
