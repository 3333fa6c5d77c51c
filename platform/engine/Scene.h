#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Sequence.h"
#include "platform/ui/Ui.h"

class Engine;

// One screen while it runs: its UI, its components and their timed sequences.
class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }
    Engine& engine() const { return m_engine; }
    Ui& ui() { return m_ui; }
    Scheduler& scheduler() { return m_scheduler; }
    const Scheduler& scheduler() const { return m_scheduler; }

    // Adds a component; it is awake at once when the screen is already running.
    template <class T, class... A>
    T& add(A&&... args)
    {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        adopt(std::move(c));
        return ref;
    }
    template <class T>
    T* findComponent() const
    {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) return t;
        return nullptr;
    }
    // The component of type T that sits on the UI object n.
    template <class T>
    T* findComponentOn(const Node* n) const
    {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed && c->node == n) return t;
        return nullptr;
    }
    // Ends a component at the end of the frame.
    void destroy(Component& c);
    // Work to do on every physics step, after the components' own (a body's integration).
    void addPhysicsStep(std::function<void(float)> step) { m_physics.push_back(std::move(step)); }
    std::size_t componentCount() const { return m_components.size(); }
    // True once the screen has lived through the start of a frame: its components' start
    // work has run, so what it shows is what a player first sees of it.
    bool started() const { return m_started; }
    // Whether a component of the screen, a physics step or the UI (a tween, an effect, a
    // panel opening) would change something in the next frame by itself.
    bool needsFrames() const;
    // What keeps needsFrames() true, in words, for test messages; empty when nothing does.
    std::string whatNeedsFrames() const;

    // Frame phases, called by the engine.
    void awakeAll();
    void startAndUpdate();
    void fixedStep(float dt);
    std::size_t resumeSequences() { return m_scheduler.resumeReady(); }
    void endOfFrame();
    void shutDown();

private:
    void adopt(std::unique_ptr<Component> c);
    void kill(Component& c);
    Engine& m_engine;
    std::string m_name;
    Ui m_ui;
    Scheduler m_scheduler;
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::function<void(float)>> m_physics;
    bool m_awake = false;
    bool m_started = false;
    bool m_shutDown = false;
};
