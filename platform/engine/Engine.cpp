/*
 * Runs the game frame by frame and swaps one screen for the next. The input calls only fill
 * m_input; frame() drains it, then polls, steps physics, updates, resumes sequences and draws.
 * loadScene() merely stores a name in m_pending, which applyLoad() hands to switchTo() at the end
 * of the frame, or at once through loadSceneNow(). quiet() judges from what the last frame left
 * behind whether a window may sleep, and passTime() carries the clocks over that sleep.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/ui/Renderer.h"

namespace {
// Bounds the catching up after a long frame: with the default step of 0.02 this is 0.16 game
// seconds.
constexpr int kMaxFixedStepsPerFrame = 8;
}

Engine::Engine(Services& services, Assets& assets, std::uint64_t seed)
    : m_services(services), m_assets(assets), m_random(seed),
      m_persistentScheduler(m_time.time, m_time.frameCount)
{
    // An empty screen stands in from the start, because frame() and scene() use m_scene without
    // checking it.
    m_scene = std::make_unique<Scene>(*this, "");
    m_scene->awakeAll();
}

Engine::~Engine()
{
    shutdown();
}

void Engine::shutdown()
{
    m_pending.reset();
    // The ending screen's components may still ask for the scene while they go.
    auto ending = std::exchange(m_scene, std::make_unique<Scene>(*this, ""));
    ending.reset();
    // Every persistent component gets its hook before the first is freed, so one can still find
    // another. Their sequences go next, ahead of the members they may use.
    for (auto& c : m_persistent) c->onDestroy();
    m_persistentScheduler.clear();
    m_persistent.clear();
}

void Engine::registerScene(const std::string& name, SceneBuilder build)
{
    for (auto& [n, b] : m_registry)
        if (n == name) {
            // Replacing the builder in place keeps the screen's number.
            b = std::move(build);
            return;
        }
    m_registry.emplace_back(name, std::move(build));
}

bool Engine::hasScene(const std::string& name) const
{
    return std::any_of(m_registry.begin(), m_registry.end(), [&](auto& e) { return e.first == name; });
}

bool Engine::loadScene(const std::string& name)
{
    // A refused name leaves an earlier queued load as it was; an accepted one replaces it, so the
    // last request in a frame wins.
    if (!hasScene(name)) {
        if (m_services.log) m_services.log->error("Engine: there is no screen named '" + name + "'; staying on '" + sceneName() + "'");
        return false;
    }
    m_pending = name;
    return true;
}

bool Engine::loadScene(int index)
{
    if (index < 0 || index >= sceneCount()) {
        if (m_services.log) m_services.log->error("Engine: there is no screen number " + std::to_string(index));
        return false;
    }
    m_pending = m_registry[static_cast<std::size_t>(index)].first;
    return true;
}

// The current screen is destroyed inside this call, so one of its own components must use
// loadScene() instead.
bool Engine::loadSceneNow(const std::string& name)
{
    if (!loadScene(name)) return false;
    applyLoad();
    return true;
}

void Engine::switchTo(const std::string& name)
{
    // This points into m_registry, so nothing run during the switch may register a new screen: the
    // vector could move its elements.
    SceneBuilder* build = nullptr;
    for (auto& [n, b] : m_registry)
        if (n == name) build = &b;
    if (!build) return;
    // The old screen ends completely before the new one is built.
    m_scene.reset();
    m_scene = std::make_unique<Scene>(*this, name);
    m_history.push_back(name);
    if (m_services.log) m_services.log->info("Engine: screen '" + name + "'");
    (*build)(*m_scene);
    // Components wake only after the builder returns, so awake() can rely on the whole screen
    // being there.
    m_scene->awakeAll();
}

void Engine::applyLoad()
{
    if (!m_pending) return;
    std::string name = std::move(*m_pending);
    // Cleared before the switch, so that a load requested by the new screen's builder or awake()
    // stays queued for a later applyLoad().
    m_pending.reset();
    switchTo(name);
}

void Engine::adoptPersistent(std::unique_ptr<Component> c)
{
    Component& ref = *c;
    c->m_engine = this;
    c->m_scene = nullptr;
    c->m_scheduler = &m_persistentScheduler;
    // Stored before it wakes, so findPersistent() already finds it from its own awake().
    m_persistent.push_back(std::move(c));
    ref.awake();
    if (ref.m_enabled) ref.onEnable();
}

void Engine::pointerDown(Vec2 p) { m_input.push_back({Input::Kind::Down, p, 0, {}}); }
void Engine::pointerMove(Vec2 p) { m_input.push_back({Input::Kind::Move, p, 0, {}}); }
void Engine::pointerUp(Vec2 p) { m_input.push_back({Input::Kind::Up, p, 0, {}}); }
void Engine::wheel(Vec2 p, float dy) { m_input.push_back({Input::Kind::Wheel, p, dy, {}}); }
void Engine::textInput(const std::string& t) { m_input.push_back({Input::Kind::Text, {}, 0, t}); }
void Engine::backspace() { m_input.push_back({Input::Kind::Backspace, {}, 0, {}}); }
void Engine::enter() { m_input.push_back({Input::Kind::Enter, {}, 0, {}}); }
void Engine::keyDown(Key key) { m_input.push_back({Input::Kind::Key, {}, 0, {}, key}); }

bool Engine::takeBackPress()
{
    if (!m_backPress || m_backUsed) return false;
    m_backUsed = true;
    return true;
}

bool Engine::keyPressed(Key key) const
{
    return std::find(m_keysThisFrame.begin(), m_keysThisFrame.end(), key) != m_keysThisFrame.end();
}

void Engine::frame(double dt, Renderer* renderer)
{
    if (dt < 0) dt = 0;
    m_time.unscaledDeltaTime = static_cast<float>(dt);
    m_time.deltaTime = static_cast<float>(dt * m_time.timeScale);
    m_time.unscaledTime += dt;
    m_time.time += dt * m_time.timeScale;
    ++m_time.frameCount;

    // 1. input
    bool eventful = !m_input.empty() || m_pending.has_value();
    // Handlers work from a local copy of the queue; input they add goes to the next frame and
    // cannot disturb this loop.
    auto input = std::move(m_input);
    m_input.clear();
    m_keysThisFrame.clear();
    Ui& ui = m_scene->ui();
    for (auto& e : input) {
        switch (e.kind) {
        case Input::Kind::Down: ui.pointerDown(e.p); break;
        case Input::Kind::Move: ui.pointerMove(e.p); break;
        case Input::Kind::Up: ui.pointerUp(e.p); break;
        case Input::Kind::Wheel: ui.wheel(e.p, e.dy); break;
        case Input::Kind::Text: ui.textInput(e.text); break;
        case Input::Kind::Backspace: ui.backspace(); break;
        case Input::Kind::Enter: ui.enter(); break;
        case Input::Kind::Key: m_keysThisFrame.push_back(e.key); break;
        }
    }
    const bool backHeld = m_services.device && m_services.device->isBackKeyHeld();
    // Only the change from up to down counts: a key held for three frames gives a press in the
    // first alone.
    m_backPress = backHeld && !m_backHeld;
    m_backHeld = backHeld;
    // The used mark lasts until release, not just for the frame of the press, so backPressUsed()
    // covers the whole hold.
    if (!backHeld) m_backUsed = false;
    if (m_backPress) {
        eventful = true;
        if (ui.back()) m_backUsed = true;
    }

    // 2. network, web and SDK callbacks
    const bool wasLive = anyPollerLive();
    for (std::size_t i = 0; i < m_pollers.size(); ++i) m_pollers[i].poll();
    if (wasLive && !anyPollerLive()) eventful = true;

    // 3. fixed steps, in game time
    m_fixedAccumulator += m_time.deltaTime;
    int steps = 0;
    // The remainder carries over: a frame of 0.05 game seconds runs two steps of 0.02 and leaves
    // 0.01. The small tolerance keeps rounding from delaying a step that is due.
    while (m_fixedAccumulator + 1e-9 >= m_time.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
        m_fixedAccumulator -= m_time.fixedDeltaTime;
        ++steps;
        for (auto& c : m_persistent)
            if (c->m_enabled) c->fixedUpdate();
        m_scene->fixedStep(m_time.fixedDeltaTime);
    }
    // At the cap the backlog is dropped, or slow frames would pile up ever more steps. A frame of
    // 0.5 runs 8 steps and forgets the remaining 0.34.
    if (steps == kMaxFixedStepsPerFrame) m_fixedAccumulator = 0;

    // 4. per-frame work
    for (std::size_t i = 0; i < m_persistent.size(); ++i) {
        // The component stays put on the heap even if its start() or update() adds another and the
        // vector grows; the newcomer is reached in this same loop.
        Component& c = *m_persistent[i];
        if (!c.m_enabled) continue;
        if (!c.m_started) {
            c.m_started = true;
            c.start();
        }
        c.update();
    }
    m_scene->startAndUpdate();
    m_scene->ui().tick(m_time.deltaTime, m_time.unscaledDeltaTime);

    // 5. timed sequences
    if (m_persistentScheduler.resumeReady() + m_scene->resumeSequences() > 0) eventful = true;

    // 6. render
    if (renderer) render(*renderer);

    // 7. the queued screen load
    m_scene->endOfFrame();
    // Must be read before applyLoad(), which empties m_pending.
    if (m_pending) eventful = true;
    applyLoad();
    m_eventful = eventful;
}

void Engine::passTime(double seconds)
{
    // Written this way round so that NaN is turned away along with zero and negative values. The
    // fixed-step accumulator is left alone, so no physics steps are made up for the sleep.
    if (!(seconds > 0)) return;
    m_time.unscaledTime += seconds;
    m_time.time += seconds * m_time.timeScale;
}

bool Engine::anyPollerLive() const
{
    for (const auto& p : m_pollers)
        if (!p.live || p.live()) return true;
    return false;
}

Engine::Quiet Engine::quiet() const
{
    Quiet q;
    q.networkLive = anyPollerLive();
    // Each early return leaves quiet false but networkLive already filled in.
    if (m_eventful || !m_input.empty() || m_pending) return q;
    for (const auto& c : m_persistent)
        if (c->m_enabled && (!c->m_started || c->needsFrames())) return q;
    if (m_scene->needsFrames()) return q;
    // Both schedulers receive the same value in turn, and false from either one keeps frames
    // running.
    double at = std::numeric_limits<double>::infinity();
    if (!m_persistentScheduler.nextWake(at) || !m_scene->scheduler().nextWake(at)) return q;
    q.quiet = true;
    q.wakeAt = at;
    return q;
}

void Engine::render(Renderer& r)
{
    m_scene->ui().draw(r);
    r.endFrame();
}
