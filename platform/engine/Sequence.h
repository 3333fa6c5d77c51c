#pragma once
#include "platform/engine/Coroutine.h"
#include <utility>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class Scheduler;

// A timed sequence: a coroutine that runs across frames and waits in game time.
//
//   Sequence Board::flash() {
//       co_await wait(0.8f);       // a time scale of 0 holds it
//       co_await waitUntil([this] { return ready; });
//       co_await nextFrame();
//   }
//
// A Sequence does nothing until a component starts it; the component then owns it.
class Sequence {
public:
    struct promise_type {
        enum class Wait { None, Seconds, Until, Delivered, Frame };
        Scheduler* scheduler = nullptr;
        Wait wait = Wait::None;
        double wakeAt = 0;
        std::uint64_t wakeFrame = 0;
        std::function<bool()> until;

        Sequence get_return_object() { return Sequence(tavo::co::coroutine_handle<promise_type>::from_promise(*this)); }
        tavo::co::suspend_always initial_suspend() noexcept { return {}; }
        tavo::co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = tavo::co::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : m_h(h) {}
    Sequence(Sequence&& o) noexcept : m_h(std::exchange(o.m_h, {})) {}
    Sequence& operator=(Sequence&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_h = std::exchange(o.m_h, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    Handle release() { return std::exchange(m_h, {}); }
    explicit operator bool() const { return static_cast<bool>(m_h); }

private:
    void reset()
    {
        if (m_h) m_h.destroy();
        m_h = {};
    }
    Handle m_h;
};

// co_await wait(s): resume on the first frame on which s seconds of game time have passed.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) { return WaitSeconds{seconds}; }

// co_await waitUntil(cond): cond is tested once a frame; resume on the first frame it holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};
inline WaitUntil waitUntil(std::function<bool()> condition) { return WaitUntil{std::move(condition)}; }

// co_await waitUntilDelivered(cond): as waitUntil, for a condition that only a network, web
// or SDK callback makes true (an answer arrived). cond is still tested once a frame, but
// the wait does not keep a still screen running frames: the frames in which callbacks run
// come anyway, while the source is live (Engine::addPoller).
struct WaitDelivered {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};
inline WaitDelivered waitUntilDelivered(std::function<bool()> condition) { return WaitDelivered{std::move(condition)}; }

// co_await nextFrame(): resume on the next frame.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitFrame nextFrame() { return WaitFrame{}; }

// A handle to a running sequence; stop() ends it. Harmless after the sequence has ended.
class SequenceHandle {
public:
    SequenceHandle() = default;
    void stop();
    bool running() const;

private:
    friend class Scheduler;
    struct Slot;
    explicit SequenceHandle(std::weak_ptr<Slot> s) : m_slot(std::move(s)) {}
    std::weak_ptr<Slot> m_slot;
};

// Runs every live sequence of a scene once a frame, in the order they were started.
class Scheduler {
public:
    Scheduler(const double& gameTime, const std::uint64_t& frame) : m_time(gameTime), m_frame(frame) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the sequence up to its first wait and keeps it; owner tags it for stopAll(owner).
    SequenceHandle start(Sequence seq, const void* owner);
    // Ends every sequence started by owner; their frames are destroyed at once unless running.
    void stopAll(const void* owner);
    // Resumes every sequence whose wait is over; returns how many. Sequences started during
    // this call wait for the next frame.
    std::size_t resumeReady();
    std::size_t liveCount() const;
    // When the next sequence wakes: false when one waits for a condition or a frame (it must
    // be looked at every frame); otherwise true, with at the earliest game time one waits
    // for, or infinity when none waits. A wait for a delivery counts as no wait here.
    bool nextWake(double& at) const;
    // Destroys every sequence at once (the screen is ending).
    void clear();

    double now() const { return m_time; }
    std::uint64_t frame() const { return m_frame; }

private:
    friend class SequenceHandle;
    void sweep();
    const double& m_time;
    const std::uint64_t& m_frame;
    std::vector<std::shared_ptr<SequenceHandle::Slot>> m_slots;
    bool m_resuming = false;
    bool m_needsSweep = false;
};

struct SequenceHandle::Slot {
    Sequence::Handle h;
    const void* owner = nullptr;
    bool stopped = false;
    bool running = false;
    ~Slot()
    {
        if (h) h.destroy();
    }
};
