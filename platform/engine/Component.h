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
    virtual void update() {}
    // Every physics step (fixed game-time steps).
    virtual void fixedUpdate() {}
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
    Lifetime m_lifetime;
};
