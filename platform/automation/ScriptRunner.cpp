/*
 * Carries out a text script against a game that moves only when the host runs a frame. Both entry
 * points feed lines to runLine, which drops blanks and remarks and hands the rest to step; step
 * acts through the host and engine and reports trouble through fail. The source name and line
 * number must be set before a line runs, because fail puts them in its message. The exit code is 0
 * for a passed run, 1 for a failed command and 2 for a file that cannot be opened or read.
 */
#include "platform/automation/ScriptRunner.h"

#include <chrono>
#include <thread>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace {

// The carriage return is in the set so that a script saved with Windows line endings reads the
// same; text of nothing but blanks gives an empty string.
std::string trim(const std::string& s)
{
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Splits "cmd rest of line" into the command and its argument text.
std::pair<std::string, std::string> splitFirst(const std::string& s)
{
    auto sp = s.find_first_of(" \t");
    if (sp == std::string::npos) return {s, {}};
    // "wait-scene Menu 5" gives "wait-scene" and "Menu 5", and a second call on the rest parts the
    // name from the limit. Spaces inside the rest are kept.
    return {s.substr(0, sp), trim(s.substr(sp + 1))};
}

}  // namespace

ScriptRunner::ScriptRunner(ScriptHost& host, std::ostream& out, std::ostream& err)
    : m_host(host), m_out(out), m_err(err)
{
}

int ScriptRunner::runFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        m_err << "script " << path << ": cannot open the file\n";
        return 2;
    }
    m_source = path;
    m_line = 0;
    int code = 0;
    for (std::string l; std::getline(in, l);) {
        ++m_line;
        if (!runLine(l, code)) return code;
    }
    // Reaching the end of the file also stops getline, but only a real read error sets bad().
    if (in.bad()) {
        m_err << "script " << path << ":" << m_line << ": cannot read the file\n";
        return 2;
    }
    return 0;
}

int ScriptRunner::run(const std::vector<std::string>& lines, const std::string& source)
{
    m_source = source;
    int code = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        m_line = static_cast<int>(i) + 1;
        if (!runLine(lines[i], code)) return code;
    }
    return 0;
}

bool ScriptRunner::runLine(const std::string& raw, int& code)
{
    std::string l = trim(raw);
    // A # counts only at the start of a line; further on it is part of the argument.
    if (l.empty() || l[0] == '#') return true;
    bool quit = false;
    if (!step(l, quit)) {
        code = 1;
        return false;
    }
    // Quitting, by command or by the game itself, ends the run as a success.
    code = 0;
    return !(quit || m_host.quitRequested());
}

void ScriptRunner::waitForScreenStart()
{
    // A load at the end of a frame builds the screen; its start work runs at the next
    // frame. A screen that loads another at once is followed, within reason.
    constexpr int kMaxFrames = 600;
    // 600 frames are 10 s of game time; after that the command goes ahead anyway.
    for (int i = 0; i < kMaxFrames && !m_host.engine().scene().started() && !m_host.quitRequested(); ++i)
        m_host.runFrame();
}

// Returns false so that step can report and stop in one return statement.
bool ScriptRunner::fail(const std::string& message)
{
    m_err << "script " << m_source << ":" << m_line << ": " << message << "\n";
    return false;
}

// found tells a control with empty text from a name that matches no text, field or button. Hidden
// controls are read too, as nothing here tests whether they are active.
std::string ScriptRunner::textOf(const std::string& name, bool& found)
{
    found = true;
    Node* n = m_host.engine().scene().ui().find(name);
    if (auto* t = dynamic_cast<Text*>(n)) return t->text;
    if (auto* f = dynamic_cast<InputField*>(n)) return f->text;
    if (auto* b = dynamic_cast<Button*>(n)) {
        if (!b->label.empty()) return b->label;
        // A button may carry its caption as a child text.
        for (auto& c : b->children())
            if (auto* t = dynamic_cast<Text*>(c.get())) return t->text;
        return {};
    }
    found = false;
    return {};
}

bool ScriptRunner::step(const std::string& line, bool& quit)
{
    auto [cmd, arg] = splitFirst(line);
    if (cmd != "wait" && cmd != "quit") {
        waitForScreenStart();
        // The game closed while its screen was starting: the command is passed over and runLine
        // ends the run with code 0.
        if (m_host.quitRequested()) return true;
    }
    Engine& engine = m_host.engine();
    if (cmd == "wait") {
        char* end = nullptr;
        double s = std::strtod(arg.c_str(), &end);
        // strtod leaves end at the first character it could not use, so "5s" is refused. Empty
        // text needs its own test because it would read as 0, and isfinite is what stops "nan",
        // which passes both range tests.
        if (arg.empty() || (end && *end) || !std::isfinite(s) || s < 0 || s > 3600)
            return fail("wait needs a number of seconds from 0 to 3600, found '" + arg + "'");
        // Rounded to the nearest frame: 0.5 s is 30 frames, 0.01 s is 1 and 0.005 s is none.
        long frames = std::lround(s / kFrameTime);
        for (long i = 0; i < frames && !m_host.quitRequested(); ++i) m_host.runFrame();
        return true;
    }
    if (cmd == "tap" || cmd == "tap-if") {
        if (arg.empty()) return fail(cmd + " needs the name of a button");
        Vec2 where;
        std::string why = engine.scene().ui().tapTarget(arg, where);
        // An empty reason means the target was found and where holds the point to touch.
        if (why.empty()) {
            engine.pointerDown(where);
            engine.pointerUp(where);
            m_host.runFrame();
            return true;
        }
        // tap-if forgives only an absent button; one that is active but cannot be tapped still
        // fails.
        if (cmd == "tap-if" && !engine.scene().ui().findActiveButton(arg)) return true;
        return fail("tap: " + why + " on screen '" + engine.sceneName() + "'");
    }
    if (cmd == "type") {
        auto [name, text] = splitFirst(arg);
        auto* f = engine.scene().ui().findAs<InputField>(name);
        if (!f || !f->activeInHierarchy()) return fail("type: no active input field named '" + name + "'");
        f->setText(text);
        // The end-of-edit handler is called by hand, with the text the field holds after setText.
        if (f->onEndEdit) f->onEndEdit(f->text);
        m_host.runFrame();
        return true;
    }
    if (cmd == "key") {
        const std::optional<Key> key = keyFromName(arg);
        if (!key) return fail("key needs one of left, right, up, down, enter, space, found '" + arg + "'");
        engine.keyDown(*key);
        m_host.runFrame();
        return true;
    }
    if (cmd == "back") {
        m_host.setBackKey(true);
        m_host.runFrame();
        m_host.setBackKey(false);
        // A frame sees the key up again, so a next "back" is a press of its own.
        m_host.runFrame();
        return true;
    }
    if (cmd == "wait-scene") {
        auto [name, limit] = splitFirst(arg);
        char* end = nullptr;
        double s = std::strtod(limit.c_str(), &end);
        if (name.empty() || limit.empty() || (end && *end) || !std::isfinite(s) || s < 0 || s > 3600)
            return fail("wait-scene needs a screen name and a number of seconds from 0 to 3600, found '" + arg + "'");
        const long frames = std::lround(s / kFrameTime);
        // The name is compared before any frame runs, so a limit of 0 passes if the screen is
        // already there.
        for (long i = 0; engine.sceneName() != name; ++i) {
            if (i >= frames || m_host.quitRequested())
                return fail("waited " + limit + " s for screen '" + name + "', still on '" + engine.sceneName() + "'");
            m_host.runFrame();
        }
        return true;
    }
    if (cmd == "wait-active") {
        auto [name, limit] = splitFirst(arg);
        char* end = nullptr;
        double s = std::strtod(limit.c_str(), &end);
        if (name.empty() || limit.empty() || (end && *end) || !std::isfinite(s) || s < 0 || s > 3600)
            return fail("wait-active needs an object name and a number of seconds from 0 to 3600, found '" + arg + "'");
        // What it waits for may be worked out off the frames (on a thread), so the frames
        // keep the wall clock's pace here rather than racing ahead of it.
        const long frames = std::lround(s / kFrameTime);
        auto next = std::chrono::steady_clock::now();
        for (long i = 0;; ++i) {
            Node* n = engine.scene().ui().find(name);
            if (n && n->activeInHierarchy()) return true;
            if (i >= frames || m_host.quitRequested())
                return fail("waited " + limit + " s for '" + name + "' to show on screen '" + engine.sceneName() + "'");
            m_host.runFrame();
            // Each deadline is 16666 microseconds after the last one, not after the frame's end,
            // so a slow frame is made up by shorter sleeps.
            next += std::chrono::microseconds(static_cast<long>(kFrameTime * 1e6));
            std::this_thread::sleep_until(next);
        }
    }
    if (cmd == "expect-scene") {
        if (engine.sceneName() != arg)
            return fail("expected screen '" + arg + "', found '" + engine.sceneName() + "'");
        return true;
    }
    if (cmd == "expect-text") {
        auto [name, text] = splitFirst(arg);
        bool found = false;
        std::string shown = textOf(name, found);
        if (!found) return fail("expect-text: no text object named '" + name + "' on screen '" + engine.sceneName() + "'");
        // The match is exact. The expected text arrives trimmed, and leaving it out expects an
        // empty text.
        if (shown != text) return fail("expected " + name + " to show '" + text + "', found '" + shown + "'");
        return true;
    }
    if (cmd == "where") {
        // The control's rectangle where a finger would touch it, for drivers of real input.
        Node* n = arg.empty() ? nullptr : engine.scene().ui().find(arg);
        if (!n || !n->activeInHierarchy())
            return fail("where: no active object named '" + arg + "' on screen '" + engine.sceneName() + "'");
        const Rect r = m_host.pageRect(n->worldRect());
        char rect[160];
        std::snprintf(rect, sizeof rect, "%.1f,%.1f,%.1f,%.1f", r.x, r.y, r.w, r.h);
        m_out << arg << "=" << rect << "\n";
        // Flushed at once so that a program reading this output through a pipe can act on the line
        // while the script is still running.
        m_out.flush();
        return true;
    }
    if (cmd == "print") {
        bool found = false;
        std::string shown = textOf(arg, found);
        if (!found) return fail("print: no text object named '" + arg + "' on screen '" + engine.sceneName() + "'");
        m_out << arg << "=" << shown << "\n";
        m_out.flush();
        return true;
    }
    if (cmd == "shot") {
        if (arg.empty()) return fail("shot needs a file name");
        std::string error;
        if (!m_host.screenshot(arg, error)) return fail("shot " + arg + ": " + error);
        return true;
    }
    if (cmd == "quit") {
        quit = true;
        return true;
    }
    return fail("unknown command '" + cmd + "'");
}
