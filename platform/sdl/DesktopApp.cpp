#include "platform/sdl/DesktopApp.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/sdl/PngWriter.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/Assets.h"
#include "platform/ui/InputField.h"

namespace {

constexpr Color kBackdrop{18, 24, 48, 255};

bool parseNumber(const std::string& s, std::uint64_t& out)
{
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The keys the game listens to, from SDL's key codes.
std::optional<Key> gameKey(SDL_Keycode code)
{
    switch (code) {
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_SPACE: return Key::Space;
    default: return std::nullopt;
    }
}

// What an OpenGL renderer's context reports as its rasteriser, or empty when there is no
// current context (another kind of renderer) or it does not say.
std::string openGlRasteriser()
{
    if (!SDL_GL_GetCurrentContext()) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return {};
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    return name ? reinterpret_cast<const char*>(name) : std::string();
}

// Whether the machine has a graphics device an OpenGL driver could draw with: a DRM node
// (/dev/dri, every Mesa GPU driver) or NVIDIA's own device. Without one, OpenGL can only
// draw on the processor.
bool graphicsDevicePresent()
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec);
}

}  // namespace

bool drawsInSoftware(const std::string& rasteriser)
{
    std::string s = rasteriser;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "swiftshader"})
        if (s.find(cpu) != std::string::npos) return true;
    return false;
}

std::string appUsage()
{
    return "Usage: tavo [options]\n"
           "  --headless          run without a window or sound, 1/60 s a frame, as fast as possible\n"
           "  --script FILE       run the commands in FILE (headless runs), then quit\n"
           "  --scene NAME        start on that screen instead of the splash screen\n"
           "  --seed N            fix every random draw\n"
           "  --data-dir DIR      keep settings and the log in DIR\n"
           "  --assets DIR        load pictures, sounds and fonts from DIR\n"
           "  --wall-clock        pace headless frames to real time, for runs that meet other players online\n"
           "  --seconds S         length of a headless run without a script (default 10)\n"
           "  --window WxH        window size on the desktop (default 450x800)\n"
           "  --quit-after-frames N  in a window, quit once N frames have been shown (start-up timing)\n"
           "  --speed N           (development) a paced headless run plays N times faster than the\n"
           "                      wall clock (1 to 20, default 1); two processes in one room use the same N\n"
           "  --version           print the version\n"
           "  --help              print this help\n";
}

bool parseAppOptions(int argc, char** argv, AppOptions& o, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--wall-clock") o.paceToWallClock = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--script") {
            if (!value(o.script)) return false;
        } else if (a == "--scene") {
            if (!value(o.scene)) return false;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!parseNumber(v, o.seed)) {
                error = "--seed needs a whole number, found '" + v + "'";
                return false;
            }
            o.seedGiven = true;
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            o.dataDir = v;
        } else if (a == "--assets") {
            if (!value(v)) return false;
            o.assetDir = v;
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.seconds = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(o.seconds >= 0) || o.seconds > 86400) {
                error = "--seconds needs a number of seconds, found '" + v + "'";
                return false;
            }
        } else if (a == "--quit-after-frames") {
            if (!value(v)) return false;
            std::uint64_t n = 0;
            if (!parseNumber(v, n) || n < 1 || n > 1000000) {
                error = "--quit-after-frames needs a whole number from 1 to 1000000, found '" + v + "'";
                return false;
            }
            o.quitAfterFrames = static_cast<int>(n);
        } else if (a == "--speed") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.paceSpeed = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(o.paceSpeed >= 1) || o.paceSpeed > 20) {
                error = "--speed needs a number from 1 to 20, found '" + v + "'";
                return false;
            }
        } else if (a == "--window") {
            if (!value(v)) return false;
            auto x = v.find('x');
            std::uint64_t w = 0, h = 0;
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h) ||
                w < 90 || h < 160 || w > 8192 || h > 8192) {
                error = "--window needs WIDTHxHEIGHT, such as 450x800, found '" + v + "'";
                return false;
            }
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    if (!o.script.empty()) o.headless = true;
    return true;
}

DesktopApp::DesktopApp(const AppOptions& options, Engine& engine, Log& log, Device& device)
    : m_options(options), m_engine(engine), m_log(log), m_device(device)
{
}

DesktopApp::~DesktopApp()
{
    m_renderer.reset();
    if (m_sdlRenderer) SDL_DestroyRenderer(m_sdlRenderer);
    if (m_surface) SDL_FreeSurface(m_surface);
    if (m_window) SDL_DestroyWindow(m_window);
    if (TTF_WasInit()) TTF_Quit();
}

bool DesktopApp::open()
{
    Assets& assets = m_engine.assets();
    // In a window, pictures are decoded at the size the window shows them (no larger than
    // the 720×1280 screen); a HiDPI window's real pixel count is set once it exists.
    if (!m_options.headless)
        assets.setDrawScale(std::min(m_options.windowWidth / kScreenWidth, m_options.windowHeight / kScreenHeight));
    // The first screen's pictures decode on a helper thread while the window opens.
    if (!m_options.dataDir.empty())
        assets.beginStartupPreload(m_options.dataDir / "startup-pictures.txt",
                                   m_options.scene.empty() ? "first" : m_options.scene);
    if (TTF_Init() != 0) {
        m_log.error(std::string("Desktop: cannot start the font renderer: ") + TTF_GetError());
        return false;
    }
    if (m_options.headless) {
        // An offscreen screen drawn by the software renderer: no display needed.
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kScreenWidth), static_cast<int>(kScreenHeight),
                                                   32, SDL_PIXELFORMAT_RGBA32);
        if (m_surface) m_sdlRenderer = SDL_CreateSoftwareRenderer(m_surface);
        if (!m_sdlRenderer) {
            m_log.error(std::string("Desktop: cannot make the offscreen screen: ") + SDL_GetError());
            return false;
        }
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            m_log.error(std::string("Desktop: cannot start the video system: ") + SDL_GetError());
            return false;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        // Without a GPU the frame is drawn by SDL's software renderer; on X11 it then goes
        // straight to the window (shared memory) instead of through a second renderer,
        // software OpenGL, that would only copy it again. GPU renderers never use this path.
        if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string(driver) == "x11")
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        m_window = SDL_CreateWindow("Tavo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_options.windowWidth,
                                    m_options.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!m_window) {
            m_log.error(std::string("Desktop: cannot open a window: ") + SDL_GetError());
            return false;
        }
        // Without a GPU, Mesa's OpenGL draws on the processor (llvmpipe) yet counts as
        // accelerated. Every changed frame then costs a full redraw and a copy of the whole
        // window, where SDL's software renderer redraws only the part that changed and hands
        // it to the window through shared memory: far cheaper for this game's mostly still
        // screens, and without llvmpipe's threads and compiled shaders in memory. With no
        // graphics device at all the OpenGL renderer is not even tried; otherwise it is asked
        // what draws (an X server such as Xvfb may still give llvmpipe). An explicit choice
        // (SDL_RENDER_DRIVER) is left alone.
        const bool chosenByUser = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
        const char* video = SDL_GetCurrentVideoDriver();
        if (!chosenByUser && video && std::string(video) == "x11" && !graphicsDevicePresent()) {
            m_log.info("Desktop: no graphics device (/dev/dri); drawing with the software renderer, which redraws "
                       "only what changed");
            m_softwareChosen = true;
        } else {
            m_sdlRenderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        }
        if (m_sdlRenderer && !chosenByUser) {
            const std::string rasteriser = openGlRasteriser();
            if (drawsInSoftware(rasteriser)) {
                m_log.info("Desktop: OpenGL draws on the processor here (" + rasteriser +
                           "); drawing with the software renderer instead, which redraws only what changed");
                SDL_DestroyRenderer(m_sdlRenderer);
                m_sdlRenderer = nullptr;
                m_softwareChosen = true;
            }
        }
        if (!m_sdlRenderer) m_sdlRenderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_sdlRenderer) {
            m_log.error(std::string("Desktop: cannot make a renderer: ") + SDL_GetError());
            return false;
        }
        SDL_StopTextInput();
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(m_sdlRenderer, &info) == 0) {
            m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            m_log.info(std::string("Desktop: renderer '") + info.name + "', " +
                       (m_vsync ? "paced by vsync" : "paced by the frame clock"));
        }
    }
    m_renderer = std::make_unique<SdlRenderer>(m_sdlRenderer, assets.fontPath(false), assets.fontPath(true), &m_log);
    m_renderer->setFreePixelsAfterUpload(true);
    if (m_window) {
        // The screen is drawn straight into the window, letterboxed, at the window's size.
        const SDL_Rect box = letterbox();
        m_renderer->place(box);
        if (box.w < kScreenWidth) assets.setDrawScale(static_cast<float>(box.w) / kScreenWidth);
    }
    return true;
}

SDL_Rect DesktopApp::letterbox() const
{
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_sdlRenderer, &w, &h);
    float s = std::min(w / kScreenWidth, h / kScreenHeight);
    int dw = static_cast<int>(kScreenWidth * s), dh = static_cast<int>(kScreenHeight * s);
    return {(w - dw) / 2, (h - dh) / 2, dw, dh};
}

Vec2 DesktopApp::toLogical(float x, float y) const
{
    // Mouse coordinates come in window points; the renderer may have more pixels (HiDPI).
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(m_window, &ww, &wh);
    SDL_GetRendererOutputSize(m_sdlRenderer, &ow, &oh);
    float px = x * ow / std::max(1, ww), py = y * oh / std::max(1, wh);
    SDL_Rect box = letterbox();
    return {(px - box.x) * kScreenWidth / std::max(1, box.w), (py - box.y) * kScreenHeight / std::max(1, box.h)};
}

void DesktopApp::pumpEvents()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: m_closed = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                m_redraw = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && m_renderer) m_renderer->place(letterbox());
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            m_redraw = true;
            if (m_renderer) m_renderer->invalidate();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                m_engine.pointerDown(toLogical(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                m_engine.pointerUp(toLogical(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                m_engine.pointerMove(toLogical(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            m_engine.wheel(toLogical(static_cast<float>(mx), static_cast<float>(my)), e.wheel.preciseY);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            int ww = 1, wh = 1;
            SDL_GetWindowSize(m_window, &ww, &wh);
            Vec2 p = toLogical(e.tfinger.x * ww, e.tfinger.y * wh);
            if (e.type == SDL_FINGERDOWN) m_engine.pointerDown(p);
            else if (e.type == SDL_FINGERUP) m_engine.pointerUp(p);
            else m_engine.pointerMove(p);
            break;
        }
        case SDL_TEXTINPUT: m_engine.textInput(e.text.text); break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE) m_engine.backspace();
            else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) m_engine.enter();
            if (const std::optional<Key> key = gameKey(e.key.keysym.sym)) m_engine.keyDown(*key);
            break;
        default: break;
        }
    }
    // The on-screen keyboard (and desktop text input) follows the focused field.
    bool want = m_engine.scene().ui().focusedField() != nullptr;
    if (want != m_textInput) {
        m_textInput = want;
        if (want) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
}

void DesktopApp::drawFrame(double dt)
{
    // The renderer draws into the window at the frame's render step, and only when the
    // picture changed; the window is presented only then. A window that lost its picture
    // (exposed, resized, a new device) is drawn again in full.
    m_presented = false;
    if (m_redraw) m_renderer->invalidate();
    m_redraw = false;
    m_renderer->beginFrame(kBackdrop);
    m_engine.frame(dt, m_renderer.get());
    if (m_renderer->drewLastFrame()) present();
}

void DesktopApp::present()
{
    auto before = std::chrono::steady_clock::now();
    SDL_RenderPresent(m_sdlRenderer);
    m_presentWait = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    m_presented = true;
    if (++m_framesDrawn == 1) {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        m_log.info("Desktop: first frame shown at monotonic " + std::to_string(ts.tv_sec) + "." +
                   std::to_string(ts.tv_nsec / 1000000 + 1000).substr(1) + " s");
        if (m_options.quitAfterFrames > 0)
            std::cout << "first-frame-monotonic-ns=" << static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec
                      << std::endl;
    }
    if (m_options.quitAfterFrames > 0 && m_framesDrawn >= m_options.quitAfterFrames) m_closed = true;
}

double DesktopApp::framePeriod() const
{
    SDL_DisplayMode mode{};
    int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 30 &&
        mode.refresh_rate <= 500)
        return 1.0 / mode.refresh_rate;
    return 1.0 / 60;
}

void DesktopApp::runFrame()
{
    // Headless runs draw only when a screenshot asks for it, so scripts run at logic speed.
    if (m_surface) m_engine.frame(ScriptRunner::kFrameTime);
    else drawFrame(ScriptRunner::kFrameTime);
    if (m_options.paceToWallClock) {
        // The frame step stays 1/60 s; only the wait until the next one is real.
        const Uint64 freq = SDL_GetPerformanceFrequency();
        const Uint64 step = static_cast<Uint64>(static_cast<double>(freq) / (60 * m_options.paceSpeed));
        if (m_nextFrame == 0) m_nextFrame = SDL_GetPerformanceCounter();
        m_nextFrame += step;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (m_nextFrame > now) SDL_Delay(static_cast<Uint32>((m_nextFrame - now) * 1000 / freq));
        else m_nextFrame = now;
    }
}

void DesktopApp::idleUntil(const Engine::Quiet& quiet, std::chrono::steady_clock::time_point earliest)
{
    using Clock = std::chrono::steady_clock;
    // The next frame: at the next timed sequence's wake-up (game time runs timeScale times
    // as fast as the clock; at 0 it stands still), or to poll the network while some of it
    // is live, or at the first input. Never sooner than the display's next frame.
    auto until = Clock::time_point::max();
    const GameTime& t = m_engine.time();
    if (std::isfinite(quiet.wakeAt) && t.timeScale > 0) {
        const double seconds = std::clamp((quiet.wakeAt - t.time) / t.timeScale, 0.0, 86400.0);
        until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    if (quiet.networkLive) until = std::min(until, Clock::now() + kIdleNetworkPoll);
    until = std::max(until, earliest);
    ++m_idleWaits;
    while (!quitRequested()) {
        const auto now = Clock::now();
        if (now >= until) return;
        // In steps of at most a second, so a quit asked for outside SDL is seen.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        if (SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<long long>(left, 1000))) == 1) return;
    }
}

bool DesktopApp::screenshot(const std::string& path, std::string& error)
{
    SDL_Surface* shot = nullptr;
    if (m_surface) {
        m_renderer->beginFrame(kBackdrop);
        m_engine.render(*m_renderer);
        shot = m_surface;
    } else {
        // The window's picture of the screen, at the size the window shows it.
        const SDL_Rect box = letterbox();
        shot = SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!shot) {
            error = SDL_GetError();
            return false;
        }
        SDL_RenderReadPixels(m_sdlRenderer, &box, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch);
    }
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (SDL_MUSTLOCK(shot)) SDL_LockSurface(shot);
    bool ok = writePng(path, static_cast<const std::uint8_t*>(shot->pixels), shot->w, shot->h, shot->pitch, error);
    if (SDL_MUSTLOCK(shot)) SDL_UnlockSurface(shot);
    if (shot != m_surface) SDL_FreeSurface(shot);
    if (ok) m_log.info("Desktop: screenshot " + path);
    return ok;
}

void DesktopApp::setBackKey(bool held)
{
    if (backKeyHook) backKeyHook(held);
}

bool DesktopApp::quitRequested()
{
    return m_closed || m_device.quitRequested();
}

int DesktopApp::run()
{
    // The first screen is built by now.
    m_engine.assets().endStartupPreload();
    if (m_options.headless) {
        if (!m_options.script.empty()) {
            ScriptRunner runner(*this, std::cout, std::cerr);
            return runner.runFile(m_options.script);
        }
        long frames = std::lround(m_options.seconds / ScriptRunner::kFrameTime);
        for (long i = 0; i < frames && !quitRequested(); ++i) runFrame();
        return 0;
    }
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    auto last = began;
    auto due = last;
    int frames = 0;
    bool idled = false;
    auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(framePeriod()));
    while (!quitRequested()) {
        pumpEvents();
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        // A long stall (window dragged, debugger) counts as one short frame, not a jump. A
        // wait the loop chose counts in full, so game time keeps up with the clock: all but
        // one frame of it passes without a frame (nothing could happen in it), and the frame
        // itself is an ordinary one.
        if (idled) {
            const double frame = std::chrono::duration<double>(period).count();
            if (dt > frame) {
                m_engine.passTime(dt - frame);
                dt = frame;
            }
        } else if (dt > 0.1) {
            dt = 0.1;
        }
        idled = false;
        drawFrame(dt);
        ++m_framesRun;
        // The window may have moved to another display.
        if (++frames % 120 == 0)
            period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(framePeriod()));
        now = Clock::now();
        if (m_vsync && m_presented && m_presentWait >= 0.5 * std::chrono::duration<double>(period).count()) {
            // The present waited for the display: that was this frame's pause.
            due = now;
        } else {
            // Never faster than the display: a late frame starts the count again from now
            // rather than being caught up with a burst.
            due += period;
            if (due < now) due = now;
        }
        if (const Engine::Quiet q = m_engine.quiet(); q.quiet && !m_redraw) {
            idleUntil(q, due);
            idled = true;
            due = Clock::now();
            continue;
        }
        std::this_thread::sleep_until(due);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    char line[160];
    std::snprintf(line, sizeof line,
                  "Desktop: %ld frames run and %ld drawn in %.2f s (%.1f and %.1f a second), %ld idle waits",
                  m_framesRun, m_framesDrawn, seconds, m_framesRun / std::max(seconds, 1e-9),
                  m_framesDrawn / std::max(seconds, 1e-9), m_idleWaits);
    m_log.info(line);
    return 0;
}
