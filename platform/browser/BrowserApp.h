#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/automation/ScriptRunner.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Geometry.h"

class Log;
class BrowserDevice;
class BrowserRenderer;

// How the page was asked to run: the desktop's start options, from its query string
// (?scene=MainMenu&seed=3&script=tests/a.tavo&join-room=duel&wall-clock=1&space=p1).
struct PageOptions {
    std::string scene;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::string script;    // address of a script, relative to the page
    std::string joinRoom;  // (development) enter this room and play it
    bool wallClock = false;
    double speed = 1;      // with wall-clock: that many 1/60 s steps per real 1/60 s
    std::string space;     // settings space: two pages with different spaces are two players
};

// Reads the page's query string; false with the reason in error for a bad value.
bool readPageOptions(PageOptions& options, std::string& error);

// Fetches an address relative to the page, waiting for it; false with the reason in error.
// Only for start-up, before the game's loop runs.
bool fetchNow(const std::string& url, std::string& body, std::string& error);

// The browser front end: the canvas, the frame loop on the browser's animation frames,
// pointer, key and back input, and scripted runs.
//
// The loop keeps the desktop's rule: a frame runs at an animation frame while something
// on the screen can change; when nothing can (Engine::quiet()) no frame is asked for
// until the next input, the next timed step, a network arrival or, while a connection or
// a request is live, the next poll 20 times a second. A frame that drew nothing asks for
// the next from a 1/60 s timer rather than an animation frame (the picture stands, so the
// browser need not make a new one); a frame that draws goes back to animation frames. A
// hidden tab gets no frames, so the game pauses; the time it was hidden does not count as
// game time.
//
// A script runs inside the page as on the desktop: 1/60 s frames, as fast as the page
// allows, or paced to the clock with wall-clock; it yields to the browser between frames
// so that touches and network messages arrive. What it prints goes to the console, and
// its exit code to window.tavoExit.
class BrowserApp : public ScriptHost {
public:
    BrowserApp(const PageOptions& options, Engine& engine, Log& log, BrowserDevice& device);
    ~BrowserApp() override;

    // Sets up the canvas and its input; the first screen must be loaded after it.
    void open();
    // Free play: frames from the next animation frame on.
    void start();
    // Runs a script, yielding to the browser between frames; returns its exit code.
    int runScript(const std::string& text, const std::string& source);
    // Tells the page the run is over: window.tavoExit holds the code.
    void finish(int code);

    // From the page.
    void onFrame(double nowMs, bool fromTimer);
    void onPointer(int kind, float x, float y);
    void onWheel(float x, float y, float dy);
    void onKey(int key, bool down);
    void onText(const char* utf8);
    void onResize();
    void onVisible(bool visible);

    Engine& engine() override { return m_engine; }
    void runFrame() override;
    bool screenshot(const std::string& path, std::string& error) override;
    void setBackKey(bool held) override;
    bool quitRequested() override;
    Rect pageRect(const Rect& screen) const override;

    static BrowserApp* current();

private:
    Vec2 toScreen(float canvasX, float canvasY) const;
    void drawFrame(double dt);
    void afterFrame();
    void scheduleNext();

    PageOptions m_options;
    Engine& m_engine;
    Log& m_log;
    BrowserDevice& m_device;
    std::unique_ptr<BrowserRenderer> m_renderer;
    Rect m_box;            // the screen on the canvas, canvas pixels
    double m_dpr = 1;
    double m_last = -1;    // time of the last frame, ms
    double m_nextScripted = 0;
    double m_lastScriptDraw = -1e9;
    double m_lastYield = 0;
    long m_scriptFrames = 0;
    bool m_idled = false;
    bool m_scripted = false;
    bool m_running = false;
    bool m_finished = false;
    // The back key as the game polls it: each press is shown held for one frame and then
    // released for one frame, so two presses close together stay two presses.
    enum class BackKey { Up, Held, Releasing };
    BackKey m_back = BackKey::Up;
    int m_backQueued = 0;  // presses that came while the last one was still being shown
    bool m_textInput = false;
    bool m_firstFrameShown = false;
    bool m_fromTimer = false;   // this frame came from the timer, not an animation frame
    bool m_drewBefore = false;  // the frame before it drew
};
