#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/engine/GameTime.h"
#include "platform/engine/Key.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Sequence.h"
#include "platform/ui/Geometry.h"

class Assets;
class Renderer;

// Builds a screen: creates its UI objects and components.
using SceneBuilder = std::function<void(Scene&)>;

// The frame host: screens by name, the frame order, game time, persistent components.
//
// Frame order: input; network, web and SDK callbacks; fixed steps; per-frame work;
// timed sequences; render; the queued screen load.
class Engine {
public:
    Engine(Services& services, Assets& assets, std::uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Screens are numbered in the order they are registered.
    void registerScene(const std::string& name, SceneBuilder build);
    bool hasScene(const std::string& name) const;
    int sceneCount() const { return static_cast<int>(m_registry.size()); }
    // The name of the screen with that index; empty when there is none.
    std::string sceneNameAt(int index) const
    {
        return index >= 0 && index < sceneCount() ? m_registry[static_cast<std::size_t>(index)].first : std::string();
    }
    // Queues a screen load for the end of the frame; an unknown screen is logged and ignored.
    bool loadScene(const std::string& name);
    bool loadScene(int index);
    // Loads a screen at once; for the first screen and for tests.
    bool loadSceneNow(const std::string& name);
    // Ends the current screen and the persistent components while whatever they use is
    // still alive; the owner calls it before tearing down the game those screens were built
    // on. Leaves an empty screen behind; calling it again does nothing more.
    void shutdown();

    Scene& scene() { return *m_scene; }
    const std::string& sceneName() const { return m_scene->name(); }
    // Every screen loaded so far, in order; tests read it.
    const std::vector<std::string>& sceneHistory() const { return m_history; }

    // A component that lives across screens, with its own timed sequences.
    template <class T, class... A>
    T& addPersistent(A&&... args)
    {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        adoptPersistent(std::move(c));
        return ref;
    }
    template <class T>
    T* findPersistent() const
    {
        for (auto& c : m_persistent)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    // Work for the network step of every frame (room service, web, SDK callbacks). live, when
    // given, says whether the source may have something to deliver (a connection open or
    // being made, a request in flight, an answer due); without it the source counts as live.
    void addPoller(std::function<void()> poll, std::function<bool()> live = {})
    {
        m_pollers.push_back({std::move(poll), std::move(live)});
    }

    // What a window may do after a frame: when quiet, nothing on the screen can change until
    // input comes, a live network source delivers, or game time reaches wakeAt (a timed
    // sequence; infinity when none waits), so it may sleep until then instead of running frames.
    struct Quiet {
        bool quiet = false;
        double wakeAt = 0;       // game time
        bool networkLive = false;  // some network source must still be polled now and then
    };
    Quiet quiet() const;
    // Moves the clocks on by seconds of real time without running a frame: the time a
    // quiet game slept, in which nothing could happen. The next frame then has an ordinary
    // length, so what input starts in it animates from its first step.
    void passTime(double seconds);

    // Input for the next frame, in logical screen pixels.
    void pointerDown(Vec2 p);
    void pointerMove(Vec2 p);
    void pointerUp(Vec2 p);
    void wheel(Vec2 p, float dy);
    void textInput(const std::string& utf8);
    void backspace();
    void enter();
    // A key went down (keyboards of the desktop). Components read it during the next frame.
    void keyDown(Key key);
    // Whether that key went down before this frame; true for the whole of the frame.
    bool keyPressed(Key key) const;

    // The back key (a phone's, Escape on the desktop), one press at a time: a press is seen
    // on the frame the key goes down. An open popup takes it first (Ui::back); takeBackPress
    // then gives it to the first screen component that asks, once.
    bool takeBackPress();
    // True while the key is held after its press was used, by a popup or a screen: screens
    // that act while the key is held leave such a press alone.
    bool backPressUsed() const { return m_backUsed; }

    // Runs one frame of dt real seconds; draws into renderer when there is one.
    void frame(double dt, Renderer* renderer = nullptr);
    // Draws the current screen.
    void render(Renderer& r);

    GameTime& time() { return m_time; }
    void setTimeScale(float s) { m_time.timeScale = s < 0 ? 0 : s; }
    Random& random() { return m_random; }
    Services& services() { return m_services; }
    Assets& assets() { return m_assets; }

private:
    struct Input {
        enum class Kind { Down, Move, Up, Wheel, Text, Backspace, Enter, Key } kind;
        Vec2 p{};
        float dy = 0;
        std::string text;
        Key key = Key::Enter;
    };
    void adoptPersistent(std::unique_ptr<Component> c);
    void applyLoad();
    void switchTo(const std::string& name);

    Services& m_services;
    Assets& m_assets;
    GameTime m_time;
    Random m_random;
    std::vector<std::pair<std::string, SceneBuilder>> m_registry;
    std::unique_ptr<Scene> m_scene;
    std::optional<std::string> m_pending;
    std::vector<std::string> m_history;
    Scheduler m_persistentScheduler;
    std::vector<std::unique_ptr<Component>> m_persistent;
    struct Poller {
        std::function<void()> poll;
        std::function<bool()> live;
    };
    std::vector<Poller> m_pollers;
    bool anyPollerLive() const;
    // The last frame had input, woke a timed sequence, loaded a screen or heard the last of
    // a network source: what it changed may still be followed up in the next frame.
    bool m_eventful = true;
    std::vector<Input> m_input;
    std::vector<Key> m_keysThisFrame;
    bool m_backHeld = false;
    bool m_backPress = false;
    bool m_backUsed = false;
    double m_fixedAccumulator = 0;
};
