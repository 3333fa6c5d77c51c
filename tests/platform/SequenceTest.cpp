/*
 * Runs the engine at a fixed 60 frames a second and checks on which frame sequences, which are
 * coroutines, resume, and when they are stopped or destroyed. Scene A creates a Stepper and
 * publishes it through the fixture's stepper pointer; scene B is empty. A test loads A, sets the
 * Stepper's body and then runs frames: start runs on the first of them and calls body, so a body
 * set later would never run. Other tests register scenes of their own, and one drives a Scheduler
 * directly with a clock it sets by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A component that records on which frame its sequence steps ran.
class Stepper : public Component {
public:
    std::vector<std::uint64_t> marks;
    // Besides building the sequence, this member keeps the lambda alive. A coroutine lambda
    // reaches its captures through the lambda object, not through copies in its own frame, so the
    // object has to last as long as the sequence does.
    std::function<Sequence(Stepper&)> body;
    SequenceHandle handle;
    void start() override
    {
        if (body) handle = startSequence(body(*this));
    }
};

struct EngineFixture : ::testing::Test {
    Services services;
    Assets assets{Assets::defaultRoot(), nullptr, nullptr};
    // Declared after services and assets, so it is destroyed before the two objects it was given.
    Engine engine{services, assets, 1};
    // Points into the loaded scene and must not be used once that scene has been left.
    Stepper* stepper = nullptr;

    void SetUp() override
    {
        engine.registerScene("A", [this](Scene& s) { stepper = &s.add<Stepper>(); });
        engine.registerScene("B", [](Scene&) {});
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
};

// Leaves one mark when it begins and one when it resumes, so the number of marks shows how far it
// got. The Stepper is held by reference and must outlive the sequence.
Sequence waitThenMark(Stepper& s, double seconds)
{
    s.marks.push_back(s.time().frameCount);
    co_await wait(seconds);
    s.marks.push_back(s.time().frameCount);
}

}  // namespace

TEST_F(EngineFixture, WaitOfPointEightSecondsResumesAfterFortyEightFrames)
{
    engine.loadSceneNow("A");
    stepper->body = [](Stepper& s) { return waitThenMark(s, 0.8); };
    frames(1);  // start runs, the sequence begins waiting on this frame
    ASSERT_EQ(stepper->marks.size(), 1u);
    std::uint64_t begun = stepper->marks[0];
    // 0.8 s is 48 frames of 1/60 s, so after 47 the wait must still hold.
    frames(47);
    EXPECT_EQ(stepper->marks.size(), 1u) << "resumed a frame early";
    frames(1);
    ASSERT_EQ(stepper->marks.size(), 2u);
    EXPECT_EQ(stepper->marks[1] - begun, 48u);
}

TEST_F(EngineFixture, TimeScaleZeroFreezesWaitsAndTheyResumeWhereTheyStopped)
{
    engine.loadSceneNow("A");
    stepper->body = [](Stepper& s) { return waitThenMark(s, 1.0); };
    frames(1 + 30);  // half the wait has passed
    engine.setTimeScale(0);
    frames(600);  // ten seconds of real frames while paused
    EXPECT_EQ(stepper->marks.size(), 1u);
    engine.setTimeScale(1);
    // With the 30 frames before the pause this makes 59 of the 60 that one second takes.
    frames(29);
    EXPECT_EQ(stepper->marks.size(), 1u);
    frames(1);
    EXPECT_EQ(stepper->marks.size(), 2u);
}

TEST_F(EngineFixture, WaitUntilIsTestedOncePerFrame)
{
    engine.loadSceneNow("A");
    // Shared pointers let the test read and set the values that the copied lambdas use.
    auto tests = std::make_shared<int>(0);
    auto flag = std::make_shared<bool>(false);
    stepper->body = [tests, flag](Stepper& s) -> Sequence {
        // Named, not a temporary inside the co_await: gcc 12 destroys such a temporary twice.
        auto condition = [tests, flag] {
            ++*tests;
            return *flag;
        };
        co_await waitUntil(condition);
        s.marks.push_back(s.time().frameCount);
    };
    frames(1);
    // Counting starts after the first frame, so tests made while the sequence was starting do not
    // matter.
    int afterStart = *tests;
    frames(5);
    EXPECT_EQ(*tests - afterStart, 5);
    *flag = true;
    frames(1);
    EXPECT_EQ(stepper->marks.size(), 1u);
}

TEST_F(EngineFixture, StoppedHandleEndsTheSequence)
{
    engine.loadSceneNow("A");
    stepper->body = [](Stepper& s) { return waitThenMark(s, 0.5); };
    frames(1);
    EXPECT_TRUE(stepper->handle.running());
    stepper->handle.stop();
    // Twice the 0.5 s wait, so a sequence still alive would have left its second mark.
    frames(60);
    EXPECT_EQ(stepper->marks.size(), 1u);
    EXPECT_FALSE(stepper->handle.running());
    stepper->handle.stop();  // harmless twice
}

TEST_F(EngineFixture, LeavingAScreenEndsItsSequencesAndDropsLateCallbacks)
{
    engine.loadSceneNow("A");
    auto destroyedLocals = std::make_shared<int>(0);
    // Counts its own destruction. The wait is still pending when the screen goes, so the count can
    // rise only if the suspended coroutine's frame is destroyed.
    struct Sentinel {
        std::shared_ptr<int> count;
        ~Sentinel() { ++*count; }
    };
    auto resumed = std::make_shared<bool>(false);
    stepper->body = [destroyedLocals, resumed](Stepper&) -> Sequence {
        Sentinel s{destroyedLocals};
        co_await wait(2.0);
        *resumed = true;
    };
    frames(1);
    auto delivered = std::make_shared<int>(0);
    // The call made while the screen lives shows that guard passes values through; the later one
    // must be dropped.
    std::function<void(int)> late = stepper->guard([delivered](int v) { *delivered += v; });
    late(1);
    EXPECT_EQ(*delivered, 1);

    engine.loadScene("B");
    frames(1);
    EXPECT_EQ(engine.sceneName(), "B");
    EXPECT_EQ(*destroyedLocals, 1) << "the sequence frame must be destroyed with its screen";
    late(5);  // an answer arriving after the screen is gone
    EXPECT_EQ(*delivered, 1);
    // Three seconds, well past the two second wait.
    frames(180);
    EXPECT_FALSE(*resumed);
}

TEST_F(EngineFixture, ScreenLoadTakesEffectAtTheEndOfTheFrame)
{
    using Log = std::vector<std::string>;
    auto log = std::make_shared<Log>();
    // On its second frame a component asks for screen B; a sequence resuming later in
    // that same frame must still run on screen A, and B is there on the next frame.
    struct Loader : Component {
        std::shared_ptr<Log> log;
        int frames = 0;
        void update() override
        {
            if (++frames != 2) return;
            engine().loadScene("B");
            log->push_back("asked from " + engine().sceneName());
        }
    };
    struct Late : Component {
        std::shared_ptr<Log> log;
        void start() override
        {
            // The lambda object is a temporary that is gone once start returns, so it captures
            // nothing and takes the component as a parameter, which the coroutine keeps in its own
            // frame.
            startSequence([](Late& self) -> Sequence {
                // Begun on frame 1, the sequence resumes on frame 2, the one on which Loader asks
                // for B.
                co_await nextFrame();
                self.log->push_back("sequence on " + self.engine().sceneName());
            }(*this));
        }
    };
    // The log is set after add returns, which is early enough because update and the resumed
    // sequence run only with later frames.
    engine.registerScene("L", [log](Scene& s) {
        s.add<Loader>().log = log;
        s.add<Late>().log = log;
    });
    engine.loadSceneNow("L");
    frames(1);
    EXPECT_EQ(engine.sceneName(), "L");
    frames(1);
    EXPECT_EQ(*log, (Log{"asked from L", "sequence on L"}));
    EXPECT_EQ(engine.sceneName(), "B");
    EXPECT_EQ(engine.sceneHistory(), (std::vector<std::string>{"L", "B"}));
}

TEST_F(EngineFixture, UnknownScreenIsIgnored)
{
    engine.loadSceneNow("A");
    EXPECT_FALSE(engine.loadScene("Nowhere"));
    EXPECT_FALSE(engine.loadScene(99));
    // Gives a wrongly accepted request the frame end at which it would take effect.
    frames(1);
    EXPECT_EQ(engine.sceneName(), "A");
    // Scenes are numbered from zero in the order they were registered, so 1 is B.
    EXPECT_TRUE(engine.loadScene(1));
    frames(1);
    EXPECT_EQ(engine.sceneName(), "B");
}

TEST_F(EngineFixture, PersistentComponentsAndTheirSequencesSurviveScreenChanges)
{
    struct Keeper : Component {
        int ticks = 0;
        bool done = false;
        void update() override { ++ticks; }
        void start() override
        {
            startSequence([](Keeper& k) -> Sequence {
                co_await wait(1.0);
                k.done = true;
            }(*this));
        }
    };
    auto& keeper = engine.addPersistent<Keeper>();
    engine.loadSceneNow("A");
    frames(10);
    engine.loadScene("B");
    frames(10);
    engine.loadScene("A");
    frames(50);
    // 10 + 10 + 50 frames, none lost at the two screen changes. The one second wait needs 60 of
    // them and so runs across both changes.
    EXPECT_EQ(keeper.ticks, 70);
    EXPECT_TRUE(keeper.done);
    EXPECT_EQ(engine.findPersistent<Keeper>(), &keeper);
}

TEST_F(EngineFixture, FixedStepsFollowGameTime)
{
    struct Counter : Component {
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    engine.loadSceneNow("A");
    auto& c = engine.scene().add<Counter>();
    frames(60);  // one second at 0.02 s a step
    // 1 s / 0.02 s = 50; the margin of one allows for rounding in the sum of frame times.
    EXPECT_NEAR(c.steps, 50, 1);
    engine.setTimeScale(0);
    int before = c.steps;
    frames(60);
    EXPECT_EQ(c.steps, before);
}

TEST(SchedulerScale, SixHundredWaitingSequencesStayAlive)
{
    double t = 0;
    std::uint64_t f = 0;
    // The scheduler sees later changes to t and f, so the test moves time simply by assigning to
    // them.
    Scheduler sched(t, f);
    int resumed = 0;
    for (int i = 0; i < 600; ++i)
        sched.start([](int& r) -> Sequence {
            co_await wait(10.0);
            ++r;
        }(resumed), nullptr);
    EXPECT_EQ(sched.liveCount(), 600u);
    t = 9.5;
    ++f;
    sched.resumeReady();
    EXPECT_EQ(resumed, 0);
    // A wait begun at 0 ends at exactly 10.0, not only after it.
    t = 10.0;
    sched.resumeReady();
    EXPECT_EQ(resumed, 600);
    EXPECT_EQ(sched.liveCount(), 0u);
}

TEST_F(EngineFixture, ShutdownEndsTheScreenOnceWhileWhatItUsesStillLives)
{
    // The app tears its game down after the engine's last frame; the screen must be gone by
    // then, its components told and its sequences' frames destroyed, exactly once.
    struct Watcher : Component {
        std::shared_ptr<int> destroyed;
        void onDestroy() override { ++*destroyed; }
    };
    auto destroyed = std::make_shared<int>(0);
    auto destroyedLocals = std::make_shared<int>(0);
    struct Sentinel {
        std::shared_ptr<int> count;
        ~Sentinel() { ++*count; }
    };
    engine.registerScene("C", [destroyed, destroyedLocals, this](Scene& s) {
        s.add<Watcher>().destroyed = destroyed;
        stepper = &s.add<Stepper>();
        stepper->body = [destroyedLocals](Stepper&) -> Sequence {
            Sentinel keep{destroyedLocals};
            co_await wait(5.0);
        };
    });
    engine.loadSceneNow("C");
    // The first frame starts the sequence, so the Sentinel exists before shutdown.
    frames(2);
    auto delivered = std::make_shared<int>(0);
    std::function<void()> late = stepper->guard([delivered] { ++*delivered; });

    engine.shutdown();
    EXPECT_EQ(*destroyed, 1);
    EXPECT_EQ(*destroyedLocals, 1);
    EXPECT_EQ(engine.sceneName(), "");
    late();
    EXPECT_EQ(*delivered, 0) << "a callback of the ended screen ran";

    // Neither a second shutdown nor a frame after it may end the screen again.
    engine.shutdown();
    frames(1);
    EXPECT_EQ(*destroyed, 1) << "the screen was ended twice";
}
