/*
 * Owns a screen's components and takes them through their hooks. Until awakeAll() runs, adopt()
 * only stores them; later ones wake on arrival. destroy() just marks a component, and endOfFrame()
 * removes it, so the loops of a frame never lose an element. Those loops fix their count first,
 * leaving newcomers for the next pass.
 */
#include "platform/engine/Scene.h"

#include <algorithm>
#include <typeinfo>

#include "platform/engine/Engine.h"

Scene::Scene(Engine& engine, std::string name)
    : m_engine(engine), m_name(std::move(name)), m_scheduler(engine.time().time, engine.time().frameCount)
{
}

Scene::~Scene()
{
    shutDown();
}

void Scene::adopt(std::unique_ptr<Component> c)
{
    Component& ref = *c;
    c->m_engine = &m_engine;
    c->m_scene = this;
    c->m_scheduler = &m_scheduler;
    m_components.push_back(std::move(c));
    if (m_awake) {
        ref.awake();
        if (ref.m_enabled) ref.onEnable();
    }
}

void Scene::awakeAll()
{
    m_awake = true;
    // Components added by another's awake are woken by adopt() itself.
    const std::size_t n = m_components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component& c = *m_components[i];
        c.awake();
        // Its own awake() may have switched the component off or destroyed it.
        if (c.m_enabled && !c.m_destroyed) c.onEnable();
    }
}

void Scene::startAndUpdate()
{
    m_started = true;
    const std::size_t n = m_components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component& c = *m_components[i];
        if (c.m_destroyed || !c.m_enabled || c.m_started) continue;
        c.m_started = true;
        c.start();
    }
    // A second pass lets the start() calls above finish before the first update(). A component
    // enabled too late for that pass is still unstarted and waits a frame.
    for (std::size_t i = 0; i < n; ++i) {
        Component& c = *m_components[i];
        if (c.m_destroyed || !c.m_enabled || !c.m_started) continue;
        c.update();
    }
}

bool Scene::needsFrames() const
{
    if (!m_started || !m_physics.empty() || m_ui.animating()) return true;
    for (const auto& c : m_components)
        if (!c->m_destroyed && c->m_enabled && (!c->m_started || c->needsFrames())) return true;
    return false;
}

// Repeats the tests of needsFrames() in the same order; change both together.
std::string Scene::whatNeedsFrames() const
{
    if (!m_started) return "the screen has not started";
    if (!m_physics.empty()) return "a physics step";
    if (m_ui.animating()) return "the UI animates (a tween, an effect or a panel)";
    for (const auto& c : m_components)
        if (!c->m_destroyed && c->m_enabled && (!c->m_started || c->needsFrames())) {
            const Component& busy = *c;
            return std::string("a component (") + typeid(busy).name() + ")";
        }
    return {};
}

void Scene::fixedStep(float dt)
{
    const std::size_t n = m_components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component& c = *m_components[i];
        // Fixed steps come before startAndUpdate() in a frame, so a new component gets its first
        // one in a later frame.
        if (c.m_destroyed || !c.m_enabled || !c.m_started) continue;
        c.fixedUpdate();
    }
    // Bodies move last, so forces added in fixedUpdate() act in this very step.
    for (auto& step : m_physics) step(dt);
}

void Scene::destroy(Component& c)
{
    // Persistent components have no scene and are therefore ignored here.
    if (c.m_destroyed || c.m_scene != this) return;
    c.m_destroyed = true;
    // Sequences stop now, although the object lives on until endOfFrame().
    m_scheduler.stopAll(&c);
}

void Scene::kill(Component& c)
{
    // Marked first, so a destroy() call from the hook returns at once.
    c.m_destroyed = true;
    c.onDestroy();
}

void Scene::endOfFrame()
{
    m_ui.flushDestroyed();
    bool any = std::any_of(m_components.begin(), m_components.end(), [](auto& c) { return c->m_destroyed; });
    if (!any) return;
    std::vector<std::unique_ptr<Component>> gone;
    for (auto& c : m_components)
        if (c->m_destroyed) gone.push_back(std::move(c));
    // The list is already compact when the hooks run, so onDestroy() may add components.
    std::erase_if(m_components, [](auto& c) { return !c; });
    for (auto& c : gone) c->onDestroy();
}

void Scene::shutDown()
{
    if (m_shutDown) return;
    m_shutDown = true;
    for (auto& c : m_components)
        if (!c->m_destroyed) kill(*c);
    // Sequences go before the components whose members they use.
    m_scheduler.clear();
    m_components.clear();
    m_physics.clear();
}
