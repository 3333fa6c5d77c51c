#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

class Engine;

// What a script drives: the engine, one frame at a time, and screenshots.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual Engine& engine() = 0;
    // Runs and draws one frame of 1/60 s.
    virtual void runFrame() = 0;
    // Saves what the last frame drew as a PNG; false with the reason in error.
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
    // Holds the device back key down, or lets it go.
    virtual void setBackKey(bool held) = 0;
    // True once the game has asked to close.
    virtual bool quitRequested() = 0;
    // Where a rectangle of the 720×1280 screen is on the host's page or window, in the
    // units its input uses (a browser's CSS pixels); a headless host has the screen itself.
    virtual Rect pageRect(const Rect& screen) const { return screen; }
};

// Runs a plain-text script of commands against a headless game, one command a line:
//   wait S | tap NAME | tap-if NAME | type NAME TEXT | key NAME | back | wait-scene NAME S |
//   wait-active NAME S | wait-text NAME TEXT S |
//   expect-scene NAME | expect-text NAME TEXT | print NAME | where NAME | shot FILE.png | quit
// Blank lines and lines starting with # are skipped. A failed command stops the run.
// A command that follows a screen load waits until that screen has started (run its start
// work), so a screenshot or a text check sees the screen a player would see; only `wait`,
// whose first frame starts the screen anyway, and `quit` go ahead at once.
class ScriptRunner {
public:
    static constexpr double kFrameTime = 1.0 / 60.0;

    ScriptRunner(ScriptHost& host, std::ostream& out, std::ostream& err);
    // Returns the process exit code: 0 when every command passed.
    // Reads the file one line at a time, running each command as it is read.
    int runFile(const std::string& path);
    int run(const std::vector<std::string>& lines, const std::string& source);

private:
    // Runs one line; false ends the run, with code holding the exit code.
    bool runLine(const std::string& raw, int& code);
    bool step(const std::string& line, bool& quit);
    void waitForScreenStart();
    bool fail(const std::string& message);
    std::string textOf(const std::string& name, bool& found);
    ScriptHost& m_host;
    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_source;
    int m_line = 0;
};
