#include "platform/browser/BrowserApp.h"

#include <emscripten.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "platform/browser/BrowserRenderer.h"
#include "platform/browser/BrowserServices.h"
#include "platform/device/Log.h"
#include "platform/ui/Assets.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Ui.h"

// clang-format off
EM_JS(void, tavo_js_setup, (), { TavoWeb.setup(); });
EM_JS(char*, tavo_js_query, (const char* name), {
    var v = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1, buf = _malloc(n);
    stringToUTF8(v, buf, n);
    return buf;
});
EM_JS(int, tavo_js_canvas_width, (), { TavoWeb.fitCanvas(); return TavoWeb.canvas.width; });
EM_JS(int, tavo_js_canvas_height, (), { return TavoWeb.canvas.height; });
EM_JS(double, tavo_js_dpr, (), { return TavoWeb.dpr; });
EM_JS(double, tavo_js_canvas_left, (), { return TavoWeb.canvas.getBoundingClientRect().left; });
EM_JS(double, tavo_js_canvas_top, (), { return TavoWeb.canvas.getBoundingClientRect().top; });
EM_JS(void, tavo_js_request_frame, (double delayMs), { TavoWeb.requestFrame(delayMs); });
EM_JS(void, tavo_js_request_tick, (), { TavoWeb.requestTick(); });
EM_JS(void, tavo_js_text_input, (int on), { TavoWeb.setTextInput(on); });
EM_JS(void, tavo_js_load_font, (int bold, const char* path), { TavoWeb.loadFont(bold, UTF8ToString(path)); });
EM_JS(void, tavo_js_out, (int error, const char* line), {
    if (error) console.error(UTF8ToString(line)); else console.log(UTF8ToString(line));
});
EM_JS(void, tavo_js_exit, (int code), {
    window.tavoExit = code;
    document.documentElement.setAttribute('data-tavo-exit', String(code));
});
EM_JS(void, tavo_js_first_frame, (), {
    window.tavoFirstFrame = performance.now();
    if (window.tavoLoaded) window.tavoLoaded();
});
// clang-format on

namespace {

constexpr Color kBackdrop{18, 24, 48, 255};
// Back presses kept while one is being shown; a burst beyond it is one too many to mean.
constexpr int kMaxQueuedBackPresses = 2;
BrowserApp* g_app = nullptr;

// Lines written to it go to the console, one console line per text line.
class ConsoleBuf : public std::streambuf {
public:
    explicit ConsoleBuf(bool error) : m_error(error) {}
    ~ConsoleBuf() override { sync(); }

protected:
    int overflow(int c) override
    {
        if (c == EOF) return 0;
        if (c == '\n') flushLine();
        else m_line.push_back(static_cast<char>(c));
        return c;
    }
    int sync() override
    {
        if (!m_line.empty()) flushLine();
        return 0;
    }

private:
    void flushLine()
    {
        tavo_js_out(m_error ? 1 : 0, m_line.c_str());
        m_line.clear();
    }
    bool m_error;
    std::string m_line;
};

std::string query(const char* name, bool& present)
{
    char* v = tavo_js_query(name);
    present = v != nullptr;
    std::string out = v ? v : "";
    std::free(v);
    return out;
}

}  // namespace

bool readPageOptions(PageOptions& o, std::string& error)
{
    bool present = false;
    o.scene = query("scene", present);
    o.script = query("script", present);
    o.joinRoom = query("join-room", present);
    if (present && o.joinRoom.empty()) {
        error = "join-room needs a room name";
        return false;
    }
    o.space = query("space", present);
    for (char c : o.space) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
            error = "space may hold only letters, digits, '-' and '_', found '" + o.space + "'";
            return false;
        }
    }
    const std::string wall = query("wall-clock", present);
    o.wallClock = present && wall != "0" && wall != "false";
    if (!o.joinRoom.empty()) o.wallClock = true;
    const std::string seed = query("seed", present);
    if (present) {
        auto [p, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), o.seed);
        if (seed.empty() || ec != std::errc() || p != seed.data() + seed.size()) {
            error = "seed needs a whole number, found '" + seed + "'";
            return false;
        }
        o.seedGiven = true;
    }
    const std::string speed = query("speed", present);
    if (present) {
        char* end = nullptr;
        o.speed = std::strtod(speed.c_str(), &end);
        if (speed.empty() || *end || !(o.speed >= 1) || o.speed > 20) {
            error = "speed needs a number from 1 to 20, found '" + speed + "'";
            return false;
        }
    }
    return true;
}

bool fetchNow(const std::string& url, std::string& body, std::string& error)
{
    void* data = nullptr;
    int size = 0, failed = 0;
    emscripten_wget_data(url.c_str(), &data, &size, &failed);
    if (failed || !data) {
        error = "cannot fetch " + url;
        return false;
    }
    body.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    std::free(data);
    return true;
}

BrowserApp::BrowserApp(const PageOptions& options, Engine& engine, Log& log, BrowserDevice& device)
    : m_options(options), m_engine(engine), m_log(log), m_device(device)
{
    g_app = this;
}

BrowserApp::~BrowserApp()
{
    if (g_app == this) g_app = nullptr;
}

BrowserApp* BrowserApp::current() { return g_app; }

void BrowserApp::open()
{
    tavo_js_setup();
    m_renderer = std::make_unique<BrowserRenderer>();
    Assets& assets = m_engine.assets();
    tavo_js_load_font(0, assets.fontPath(false).string().c_str());
    tavo_js_load_font(1, assets.fontPath(true).string().c_str());
    onResize();
    // Pictures are decoded at the size the canvas shows them (no larger than the screen).
    assets.setDrawScale(static_cast<float>(m_box.w / kScreenWidth));
}

void BrowserApp::onResize()
{
    const int w = tavo_js_canvas_width(), h = tavo_js_canvas_height();
    m_dpr = tavo_js_dpr();
    const float s = std::min(w / kScreenWidth, h / kScreenHeight);
    const float dw = kScreenWidth * s, dh = kScreenHeight * s;
    m_box = {std::floor((w - dw) / 2), std::floor((h - dh) / 2), dw, dh};
    // Also called when a picture or the font has arrived: the next frame draws in full.
    if (m_renderer) m_renderer->place(m_box);
}

Vec2 BrowserApp::toScreen(float x, float y) const
{
    return {(x - m_box.x) * kScreenWidth / std::max(1.f, m_box.w), (y - m_box.y) * kScreenHeight / std::max(1.f, m_box.h)};
}

Rect BrowserApp::pageRect(const Rect& r) const
{
    const double s = m_box.w / kScreenWidth;
    const double left = tavo_js_canvas_left(), top = tavo_js_canvas_top();
    return {static_cast<float>(left + (m_box.x + r.x * s) / m_dpr), static_cast<float>(top + (m_box.y + r.y * s) / m_dpr),
            static_cast<float>(r.w * s / m_dpr), static_cast<float>(r.h * s / m_dpr)};
}

void BrowserApp::onPointer(int kind, float x, float y)
{
    const Vec2 p = toScreen(x, y);
    if (kind == 0) m_engine.pointerDown(p);
    else if (kind == 1) m_engine.pointerMove(p);
    else m_engine.pointerUp(p);
}

void BrowserApp::onWheel(float x, float y, float dy) { m_engine.wheel(toScreen(x, y), dy); }

void BrowserApp::onKey(int key, bool down)
{
    if (!down) return;
    switch (key) {
    case 1: m_engine.keyDown(Key::Left); break;
    case 2: m_engine.keyDown(Key::Right); break;
    case 3: m_engine.keyDown(Key::Up); break;
    case 4: m_engine.keyDown(Key::Down); break;
    case 5:
        m_engine.enter();
        m_engine.keyDown(Key::Enter);
        break;
    case 6: m_engine.keyDown(Key::Space); break;
    case 8: m_engine.backspace(); break;
    case 7:  // Escape
    case 9:  // the browser's back
        // Held for the next frame, which sees the press; a press while the last one is still
        // being shown waits its turn.
        if (m_back == BackKey::Up) {
            m_device.setBackKeyHeld(true);
            m_back = BackKey::Held;
        } else if (m_backQueued < kMaxQueuedBackPresses) {
            ++m_backQueued;
        }
        break;
    default: break;
    }
}

void BrowserApp::onText(const char* utf8)
{
    if (utf8 && *utf8) m_engine.textInput(utf8);
}

void BrowserApp::onVisible(bool visible)
{
    // Back from a hidden tab: the time away is a pause, not game time.
    if (visible) {
        m_last = -1;
        m_idled = false;
    }
}

void BrowserApp::drawFrame(double dt)
{
    m_renderer->beginFrame(kBackdrop);
    m_engine.frame(dt, m_renderer.get());
    if (!m_firstFrameShown) {
        m_firstFrameShown = true;
        m_log.info("Browser: first frame at " + std::to_string(static_cast<long>(emscripten_get_now())) + " ms");
        tavo_js_first_frame();
    }
}

void BrowserApp::afterFrame()
{
    switch (m_back) {
    case BackKey::Held:
        m_device.setBackKeyHeld(false);
        m_back = BackKey::Releasing;
        break;
    case BackKey::Releasing:
        if (m_backQueued > 0) {
            --m_backQueued;
            m_device.setBackKeyHeld(true);
            m_back = BackKey::Held;
        } else {
            m_back = BackKey::Up;
        }
        break;
    case BackKey::Up: break;
    }
    // The phone's keyboard follows the focused field.
    const bool want = m_engine.scene().ui().focusedField() != nullptr;
    if (want != m_textInput) {
        m_textInput = want;
        tavo_js_text_input(want ? 1 : 0);
    }
}

void BrowserApp::start()
{
    m_running = true;
    tavo_js_request_frame(0);
}

void BrowserApp::onFrame(double now, bool fromTimer)
{
    m_fromTimer = fromTimer;
    if (!m_running || m_scripted || m_finished) return;
    double dt = m_last < 0 ? ScriptRunner::kFrameTime : (now - m_last) / 1000;
    m_last = now;
    // A wait the loop chose counts in full, all but one frame of it without a frame; a
    // stall (a busy page) counts as one short frame.
    if (m_idled) {
        const double frame = ScriptRunner::kFrameTime;
        if (dt > frame) {
            m_engine.passTime(dt - frame);
            dt = frame;
        }
    } else if (dt > 0.1) {
        dt = 0.1;
    }
    m_idled = false;
    drawFrame(std::max(dt, 0.0));
    afterFrame();
    if (quitRequested()) {
        finish(0);
        return;
    }
    scheduleNext();
}

void BrowserApp::scheduleNext()
{
    const Engine::Quiet q = m_engine.quiet();
    if (!q.quiet || m_back != BackKey::Up) {
        // Animation frames while the picture keeps changing; a single change among frames
        // that draw nothing (the turn clock's bar crossing a pixel) stays on the timer.
        const bool drew = m_renderer->drewLastFrame();
        if (drew && (!m_fromTimer || m_drewBefore)) tavo_js_request_frame(0);
        else tavo_js_request_tick();
        m_drewBefore = drew;
        return;
    }
    if (m_renderer->behind()) {
        // The canvas shows a frame a fraction of a pixel behind: one more, drawn exactly,
        // before the page goes still.
        m_renderer->drawExactNext();
        tavo_js_request_frame(0);
        return;
    }
    // Nothing can change by itself: the next frame only at the next timed step or the next
    // network poll; input and arrivals ask for one themselves.
    double delay = INFINITY;
    const GameTime& t = m_engine.time();
    if (std::isfinite(q.wakeAt) && t.timeScale > 0)
        delay = std::clamp((q.wakeAt - t.time) / t.timeScale, 0.0, 86400.0) * 1000;
    if (q.networkLive) delay = std::min(delay, 50.0);
    m_idled = true;
    if (std::isfinite(delay)) tavo_js_request_frame(std::max(delay, 1.0));
}

int BrowserApp::runScript(const std::string& text, const std::string& source)
{
    m_scripted = true;
    m_nextScripted = emscripten_get_now();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ConsoleBuf outBuf(false), errBuf(true);
    std::ostream out(&outBuf), err(&errBuf);
    ScriptRunner runner(*this, out, err);
    const int code = runner.run(lines, source);
    out.flush();
    err.flush();
    m_scripted = false;
    return code;
}

void BrowserApp::runFrame()
{
    const double now = emscripten_get_now();
    // Drawn at most at the display's pace when paced, ten times a second when running as
    // fast as it can (only the logic matters there).
    const bool draw = now - m_lastScriptDraw >= (m_options.wallClock ? 15 : 100);
    if (draw) {
        m_lastScriptDraw = now;
        drawFrame(ScriptRunner::kFrameTime);
    } else {
        m_engine.frame(ScriptRunner::kFrameTime);
    }
    afterFrame();
    ++m_scriptFrames;
    if (m_options.wallClock) {
        // The step stays 1/60 s; only the wait until the next one is real. The browser's
        // timers wait at least a few milliseconds, so a run that is behind catches up with
        // frames in a row, yielding now and then (and at most 0.1 s behind).
        m_nextScripted += 1000.0 / (60 * m_options.speed);
        const double at = emscripten_get_now();
        if (m_nextScripted > at + 1) {
            emscripten_sleep(static_cast<unsigned>(m_nextScripted - at));
            m_lastYield = emscripten_get_now();
        } else {
            m_nextScripted = std::max(m_nextScripted, at - 100);
            if (at - m_lastYield >= 8) {
                emscripten_sleep(0);
                m_lastYield = emscripten_get_now();
            }
        }
    } else if (now - m_lastYield >= 30) {
        // Lets touches, messages and the page's own work in, about 30 times a second.
        emscripten_sleep(0);
        m_lastYield = emscripten_get_now();
    }
}

bool BrowserApp::screenshot(const std::string& path, std::string& error)
{
    error = "screenshots (" + path + ") are not taken in the browser; the driver can take them";
    return false;
}

void BrowserApp::setBackKey(bool held) { m_device.setBackKeyHeld(held); }

bool BrowserApp::quitRequested() { return m_device.quitRequested(); }

void BrowserApp::finish(int code)
{
    if (m_finished) return;
    m_finished = true;
    m_running = false;
    m_log.info("Browser: the run ended with exit code " + std::to_string(code));
    tavo_js_exit(code);
}

// The page's events.
extern "C" {
EMSCRIPTEN_KEEPALIVE void tavo_web_frame(double now, int fromTimer)
{
    if (g_app) g_app->onFrame(now, fromTimer != 0);
}
EMSCRIPTEN_KEEPALIVE void tavo_web_pointer(int kind, float x, float y)
{
    if (g_app) g_app->onPointer(kind, x, y);
}
EMSCRIPTEN_KEEPALIVE void tavo_web_wheel(float x, float y, float dy)
{
    if (g_app) g_app->onWheel(x, y, dy);
}
EMSCRIPTEN_KEEPALIVE void tavo_web_key(int key, int down)
{
    if (g_app) g_app->onKey(key, down != 0);
}
EMSCRIPTEN_KEEPALIVE void tavo_web_text(const char* utf8)
{
    if (g_app) g_app->onText(utf8);
}
EMSCRIPTEN_KEEPALIVE void tavo_web_resize()
{
    if (g_app) g_app->onResize();
}
EMSCRIPTEN_KEEPALIVE void tavo_web_visible(int visible)
{
    if (g_app) g_app->onVisible(visible != 0);
}
// Game seconds so far, for tests of the pause of a hidden tab.
EMSCRIPTEN_KEEPALIVE double tavo_web_game_time() { return g_app ? g_app->engine().time().time : -1; }
}
