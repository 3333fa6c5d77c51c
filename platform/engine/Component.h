#pragma once
#include <string>

#include "platform/engine/Lifetime.h"
#include "platform/engine/Sequence.h"

class Engine;
class Scene;
class Ui;
class Node;
class Random;
struct GameTime;
struct Services;

// A piece of a screen's behaviour. The engine calls its hooks; it dies with its screen
// (unless it was made persistent), taking its timed sequences with it.
class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Once, right after the screen was built (or at once when added later).
    virtual void awake() {}
    // Once, at the start of the first frame the component lives through.
    virtual void start() {}
    // Every frame, after input, network and physics steps.
    virtual void update() { m_ownUpdate = false; }
    // Every physics step (fixed game-time steps).
    virtual void fixedUpdate() { m_ownFixedUpdate = false; }
    // Whether this component's per-frame work may change something by itself in the coming
    // frame: without input, a network or web answer, or one of its timed sequences waking.
    // While an enabled component says so, a window keeps running frames at the display's
    // rate; when none does, it sleeps until one of those comes. By default a component with
    // an update() or fixedUpdate() of its own always says so. One whose update() only
    // follows what input or the network changed earlier in the same frame may say false.
    virtual bool needsFrames() const { return m_ownUpdate || m_ownFixedUpdate; }
    // When the component is switched on or off.
    virtual void onEnable() {}
    virtual void onDisable() {}
    // When its screen ends or it is destroyed.
    virtual void onDestroy() {}

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

    // Starts a timed sequence owned by this component; returns at once.
    SequenceHandle startSequence(Sequence seq);
    void stopAllSequences();

    // Wraps a callback so that it does nothing once this component is gone.
    template <class F>
    auto guard(F f) const
    {
        return m_lifetime.guard(std::move(f));
    }
    const Lifetime& lifetime() const { return m_lifetime; }

    Engine& engine() const { return *m_engine; }
    // The screen this component belongs to; for persistent components, the current screen.
    Scene& scene() const;
    Ui& ui() const;
    Services& services() const;
    const GameTime& time() const;
    Random& random() const;

    // The UI object the component sits on, when it has one.
    Node* node = nullptr;

private:
    friend class Scene;
    friend class Engine;
    Engine* m_engine = nullptr;
    Scene* m_scene = nullptr;  // null for persistent components
    Scheduler* m_scheduler = nullptr;
    bool m_enabled = true;
    bool m_started = false;
    bool m_destroyed = false;
    // Cleared the first time the base update() or fixedUpdate() runs: not overridden.
    bool m_ownUpdate = true;
    bool m_ownFixedUpdate = true;
    Lifetime m_lifetime;
};
