#pragma once
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/automation/ScriptRunner.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Geometry.h"

class Log;
class SdlRenderer;
class Device;

// How the desktop app was asked to run.
struct AppOptions {
    bool headless = false;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::filesystem::path dataDir;
    std::filesystem::path assetDir;
    std::string scene;
    std::string script;
    double seconds = 10;  // length of a headless run without a script
    int windowWidth = 450;
    int windowHeight = 800;
    // Headless runs that share real network time with another process step 1/60 s per real 1/60 s.
    bool paceToWallClock = false;
    // In a window: quit once this many frames have been presented (0: never); for
    // measuring start-up.
    int quitAfterFrames = 0;
    // Paced runs step their 1/60 s frames this many times faster than the wall clock, so a
    // test of two processes plays a long online match in a short time (--speed).
    double paceSpeed = 1;
    bool help = false;
    bool version = false;
};

// Reads the command line; false with the reason in error for a bad option.
bool parseAppOptions(int argc, char** argv, AppOptions& options, std::string& error);
std::string appUsage();

// The desktop front end: a window (or an offscreen screen when headless), the frame loop,
// mouse, touch and keyboard input, and scripted runs.
//
// In a window the loop runs at the display's rate and no faster: when a vsync present
// waits for the display that is the frame's pause, otherwise (the software renderer, a
// frame with nothing new to show) the loop sleeps until the next frame is due. A frame whose
// draw calls match the picture already shown is not drawn or presented at all (SdlRenderer
// finds out). When nothing on the screen can change by itself (Engine::quiet()) the loop
// runs no frames at all: it sleeps until the next input, the next timed sequence's wake-up,
// or, while a network source has work, the next poll 20 times a second. The screen is
// drawn straight into the window, letterboxed, at the window's size.
//
// Headless runs step 1/60 s a frame as fast as they can, and never sleep.
class DesktopApp : public ScriptHost {
public:
    DesktopApp(const AppOptions& options, Engine& engine, Log& log, Device& device);
    ~DesktopApp() override;
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Opens the window or the offscreen screen; false when SDL cannot.
    bool open();
    // Runs until the player closes the game (or the script or headless time ends).
    int run();

    // Holds the back key for headless runs; set by whoever owns the headless device.
    std::function<void(bool)> backKeyHook;

    Engine& engine() override { return m_engine; }
    void runFrame() override;
    bool screenshot(const std::string& path, std::string& error) override;
    void setBackKey(bool held) override;
    bool quitRequested() override;

    // True when the window's OpenGL renderer drew on the processor and was replaced by
    // SDL's software renderer.
    bool softwareChosen() const { return m_softwareChosen; }

private:
    void pumpEvents();
    Vec2 toLogical(float windowX, float windowY) const;
    SDL_Rect letterbox() const;
    void drawFrame(double dt);
    // Shows the window's new picture.
    void present();
    // Seconds between two frames of the display the window is on (60 Hz when unknown).
    double framePeriod() const;
    // Waits, after a frame that left the game quiet, for the next input, the next timed
    // sequence or the next network poll, whichever comes first, but not before earliest.
    void idleUntil(const Engine::Quiet& quiet, std::chrono::steady_clock::time_point earliest);
    // How often a quiet game still polls a live network source (a room connection, a web
    // request in flight).
    static constexpr std::chrono::milliseconds kIdleNetworkPoll{50};

    AppOptions m_options;
    std::uint64_t m_nextFrame = 0;
    Engine& m_engine;
    Log& m_log;
    Device& m_device;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    SDL_Surface* m_surface = nullptr;  // headless screen
    std::unique_ptr<SdlRenderer> m_renderer;
    bool m_redraw = true;  // the window lost its picture (exposed, resized, a new device)
    bool m_presented = false;
    long m_framesRun = 0;
    long m_framesDrawn = 0;
    long m_idleWaits = 0;
    bool m_vsync = false;
    double m_presentWait = 0;  // seconds the last present took
    bool m_closed = false;
    bool m_textInput = false;
    bool m_softwareChosen = false;
};

// Whether an OpenGL rasteriser's name (GL_RENDERER) is one that draws on the processor:
// Mesa's llvmpipe, softpipe and swrast, and the like.
bool drawsInSoftware(const std::string& rasteriser);
