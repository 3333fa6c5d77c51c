/*
 * Checks the script runner and the headless app, mostly on small probe screens built here instead
 * of the game's own. ProbeApp registers those screens on a headless host and puts a DesktopApp on
 * top; its script() feeds lines to a ScriptRunner and hands back exit code, output and errors.
 * Since each command runs a known number of frames at 60 a second, several tests compare frame
 * counts or one letter per frame. One test starts the real binary, and the last two check option
 * parsing and the choice of renderer without any screen.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/device/RecordingLog.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/automation/ScriptRunner.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/engine/Key.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/engine/Component.h"
#include "platform/ui/Text.h"
#include "support/GameProcess.h"
#include "support/HeadlessHost.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps test runs that overlap apart, and an old folder under the same name is
// emptied first. Within one process each test needs a name of its own.
fs::path scratchDir(const std::string& name)
{
    fs::path d = fs::temp_directory_path() / ("tavo-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

void writeFile(const fs::path& p, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // anyone reads the file.
    std::ofstream(p) << text;
}

GameRun runGame(const std::string& args)
{
    return runGameBinary(args);
}

// A screen with one red square and a button for the script tests.
void buildProbe(Scene& s)
{
    Node& root = s.ui().root();
    auto& square = root.add<Image>("Square", Assets::solid(8, 8, 0xff0000ff));
    // With anchor and pivot at the top left, the square covers x 100 to 300 and y 200 to 300 of
    // the page. The controls below keep their default placement and are measured from the middle
    // of the screen.
    square.anchor = {0, 0};
    square.pivot = {0, 0};
    square.position = {100, 200};
    square.size = {200, 100};
    auto& label = root.add<Text>("Counter", "0", 40);
    label.size = {200, 60};
    auto& b = root.add<Button>("Bump", Assets::solid(8, 8, 0x00ff00ff));
    b.size = {200, 100};
    b.position = {0, 300};
    Text* lp = &label;
    // std::stoi throws on a text that is not a number, so "Counter" has to start as "0" and hold
    // nothing but digits.
    b.onClick = [lp] { lp->text = std::to_string(std::stoi(lp->text) + 1); };
    auto& go = root.add<Button>("Go", Assets::solid(8, 8, 0x0000ffff));
    go.size = {200, 100};
    go.position = {0, 450};
    Engine* engine = &s.engine();
    go.onClick = [engine] { engine->loadScene("Late"); };
}

// Shows its final state only once its start work has run, as the result screen fills in
// its scores and banner.
class LateStart : public Component {
public:
    explicit LateStart(Text& t) : m_text(t) {}
    // The text says "built" until this runs, so a command that looks at the screen too early gives
    // itself away.
    void start() override { m_text.text = "started"; }

private:
    Text& m_text;
};

void buildLate(Scene& s)
{
    auto& state = s.ui().root().add<Text>("State", "built", 40);
    state.size = {300, 60};
    s.add<LateStart>(state);
}

// Writes the keys of each frame into the text "Keys", one letter a key, "." for a frame
// without any.
class KeyProbe : public Component {
public:
    // Adds at least one character a frame, so the length of the text shows how many frames ran.
    // Several keys in one frame come out in the order of the table, with 'b' last.
    void update() override
    {
        auto* shown = ui().findAs<Text>("Keys");
        if (!shown) return;
        std::string frame;
        const std::pair<Key, char> keys[] = {{Key::Left, 'l'}, {Key::Right, 'r'}, {Key::Up, 'u'},
                                             {Key::Down, 'd'}, {Key::Enter, 'e'}, {Key::Space, 's'}};
        for (auto [key, letter] : keys)
            if (engine().keyPressed(key)) frame += letter;
        // Takes the press rather than looking at it, so that one press is written down once.
        if (engine().takeBackPress()) frame += 'b';
        shown->text += frame.empty() ? "." : frame;
    }
};

void buildKeyProbe(Scene& s)
{
    s.ui().root().add<Text>("Keys", "", 20);
    s.add<KeyProbe>();
}

// Shows the text "Sign" half a second (30 frames) after the screen starts.
class LateSign : public Component {
public:
    explicit LateSign(Node& sign) : m_sign(sign) {}
    void update() override
    {
        // Equality instead of "at least" makes this act once, on the 30th update; a sign hidden
        // again later would stay hidden.
        if (++m_frames == 30) m_sign.setActive(true);
    }

private:
    Node& m_sign;
    int m_frames = 0;
};

void buildSign(Scene& s)
{
    auto& sign = s.ui().root().add<Text>("Sign", "here", 20);
    // Hidden but still part of the screen, so it can be looked up by name before it shows.
    sign.setActive(false);
    s.add<LateSign>(sign);
}

struct ProbeApp {
    // The app works on this host's engine, log and device. Members are destroyed in reverse order,
    // so host has to stay declared before app to outlive it.
    HeadlessHost host{1, false};
    AppOptions options;
    std::unique_ptr<DesktopApp> app;
    ProbeApp()
    {
        options.headless = true;
        host.engine.registerScene("Probe", buildProbe);
        host.engine.registerScene("Other", [](Scene&) {});
        host.engine.registerScene("Late", buildLate);
        host.engine.registerScene("Keys", buildKeyProbe);
        host.engine.registerScene("Sign", buildSign);
        host.engine.loadSceneNow("Probe");
        app = std::make_unique<DesktopApp>(options, host.engine, host.log, host.device);
        // The hook keeps this pointer, so a ProbeApp has to stay where it was built.
        app->backKeyHook = [this](bool held) { host.device.setBackKeyHeld(held); };
    }
    // Each call gets a new runner, so line numbers in messages start again at 1, while the screen
    // and the frame count carry on from the call before. The texts in out and err are replaced,
    // not added to.
    int script(const std::string& text, std::string& out, std::string& err)
    {
        std::istringstream in(text);
        std::vector<std::string> lines;
        // getline() drops the line ends, and a final newline does not produce an extra empty line.
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        std::ostringstream o, e;
        ScriptRunner runner(*app, o, e);
        int code = runner.run(lines, "probe.tavo");
        out = o.str();
        err = e.str();
        return code;
    }
};

}  // namespace

TEST(HeadlessRun, ScreenshotShowsWhatWasDrawn)
{
    ProbeApp p;
    ASSERT_TRUE(p.app->open());
    fs::path dir = scratchDir("shot");
    std::string out, err;
    ASSERT_EQ(p.script("wait 0.1\nshot " + (dir / "probe.png").string() + "\n", out, err), 0) << err;

    std::ifstream in(dir / "probe.png", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SdlPictureDecoder decoder;
    std::string why;
    auto pic = decoder.decode(bytes, why);
    ASSERT_TRUE(pic) << why;
    ASSERT_EQ(pic->width, 720);
    ASSERT_EQ(pic->height, 1280);
    // Gives red, green and blue of one pixel and leaves alpha out, so the expected colours need
    // three numbers.
    auto px = [&](int x, int y) {
        const auto* d = pic->rgba->data() + (static_cast<std::size_t>(y) * pic->width + x) * 4;
        return std::array<int, 3>{d[0], d[1], d[2]};
    };
    EXPECT_EQ(px(150, 250), (std::array<int, 3>{255, 0, 0})) << "inside the red square";
    // The button hangs 300 below the middle of a 720 by 1280 page, so its centre is at (360, 940).
    EXPECT_EQ(px(360, 640 + 300), (std::array<int, 3>{0, 255, 0})) << "inside the green button";
    EXPECT_NE(px(50, 50), (std::array<int, 3>{255, 0, 0})) << "outside everything";
    fs::remove_all(dir);
}

TEST(HeadlessRun, ScriptCommandsDriveTheGame)
{
    ProbeApp p;
    ASSERT_TRUE(p.app->open());
    std::string out, err;
    // The line after quit would fail if it were reached, so code 0 shows that quit ends the run
    // there. Comments, blank lines and a tap-if without its button must not count as failures, and
    // "wait-scene Probe 0" passes at once because that screen is already up.
    int code = p.script("# a comment\n\ntap Bump\ntap Bump\nexpect-text Counter 2\nprint Counter\n"
                        "tap-if NoSuchButton\nwait-scene Probe 0\nexpect-scene Probe\nquit\nexpect-scene Never\n",
                        out, err);
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(out, "Counter=2\n");
}

TEST(HeadlessRun, WherePrintsTheRectangleOfAControl)
{
    // A headless run's page is the screen itself: the control's own rectangle.
    ProbeApp p;
    ASSERT_TRUE(p.app->open());
    std::string out, err;
    EXPECT_EQ(p.script("where Go\n", out, err), 0) << err;
    // The expected text is built from the live control with the same one-decimal format, so the
    // test does not depend on layout numbers.
    const Rect r = p.host.engine.scene().ui().find("Go")->worldRect();
    char want[120];
    std::snprintf(want, sizeof want, "Go=%.1f,%.1f,%.1f,%.1f\n", r.x, r.y, r.w, r.h);
    EXPECT_EQ(out, want);
    EXPECT_GT(r.w, 0);
}

TEST(HeadlessRun, CommandsAfterAScreenLoadSeeTheStartedScreen)
{
    // Every command that looks at the screen, straight after the tap that loaded it.
    const std::string looks[] = {"expect-text State started", "print State"};
    // A new app for each command, because after the first pass the "Late" screen would already
    // have started and could no longer be caught too early.
    for (const auto& look : looks) {
        ProbeApp p;
        ASSERT_TRUE(p.app->open());
        std::string out, err;
        EXPECT_EQ(p.script("tap Go\n" + look + "\nexpect-scene Late\n", out, err), 0) << look << ": " << err;
        if (look.starts_with("print")) {
            EXPECT_EQ(out, "State=started\n");
        }
    }
    // wait goes on counting from the load: its first frame is the screen's first.
    ProbeApp p;
    ASSERT_TRUE(p.app->open());
    std::string out, err;
    ASSERT_EQ(p.script("tap Go\nwait 0.5\n", out, err), 0) << err;
    // 0.5 s is 30 frames; an extra frame slipped in between the load and the wait would make the
    // count 33.
    EXPECT_EQ(p.host.engine.time().frameCount, 2u + 30u)
        << "the probe screen's start, the tap's frame and thirty frames of waiting";
}

TEST(HeadlessRun, ScriptFilesRunLineByLine)
{
    fs::path dir = scratchDir("lines");
    // Line 3 is broken: the lines before it have already run when it is reached.
    writeFile(dir / "s.tavo", "tap Bump\nprint Counter\nexpect-text Counter 5\nprint Never\n");
    ProbeApp p;
    ASSERT_TRUE(p.app->open());
    std::ostringstream o, e;
    ScriptRunner runner(*p.app, o, e);
    EXPECT_EQ(runner.runFile((dir / "s.tavo").string()), 1);
    EXPECT_EQ(o.str(), "Counter=1\n");
    EXPECT_NE(e.str().find("s.tavo:3: expected Counter to show '5', found '1'"), std::string::npos) << e.str();
    EXPECT_EQ(runner.runFile((dir / "missing.tavo").string()), 2);
    fs::remove_all(dir);
}

// wait-active runs frames until the object shows, and no longer.
TEST(HeadlessRun, WaitActiveRunsFramesUntilTheObjectShows)
{
    ProbeApp p;
    ASSERT_TRUE(p.app->open());
    p.host.engine.loadSceneNow("Sign");
    std::string out, err;
    // 0.1 s is 6 frames, far short of the 30 the sign needs, so the wait has to give up.
    ASSERT_EQ(p.script("wait-active Sign 0.1\n", out, err), 1);
    EXPECT_NE(err.find("probe.tavo:1: waited 0.1 s for 'Sign' to show on screen 'Sign'"), std::string::npos) << err;
    // Carries on from the frames already run, so the sign appears long before these 2 s, or 120
    // frames, are used up.
    ASSERT_EQ(p.script("wait-active Sign 2\nprint Sign\n", out, err), 0) << err;
    EXPECT_EQ(out, "Sign=here\n");
    const auto shownAt = p.host.engine.time().frameCount;
    EXPECT_LE(shownAt, 32u) << "the sign shows on the 30th frame; waiting stops there";
    ASSERT_EQ(p.script("wait-active Sign 0\n", out, err), 0) << "already shown: no wait at all";
    EXPECT_EQ(p.host.engine.time().frameCount, shownAt);
}

// wait-text runs frames until the text shows, and no longer.
TEST(HeadlessRun, WaitTextRunsFramesUntilTheTextShows)
{
    ProbeApp p;
    ASSERT_TRUE(p.app->open());
    p.host.engine.loadSceneNow("Sign");
    std::string out, err;
    ASSERT_EQ(p.script("wait 0.1\n", out, err), 0) << err;
    p.host.findAs<Text>("Sign")->text = "one two";
    // The last word is the number of seconds and everything between it and the name is the text,
    // so a text may contain spaces.
    ASSERT_EQ(p.script("wait-text Sign one three 0.2\n", out, err), 1);
    EXPECT_NE(err.find("waited 0.2 s for Sign to show 'one three', found 'one two'"), std::string::npos) << err;
    const auto before = p.host.engine.time().frameCount;
    // Fewer than 30 frames have run by now, so "Sign" is still hidden: wait-text goes by the text
    // alone, unlike wait-active.
    ASSERT_EQ(p.script("wait-text Sign one two 1\n", out, err), 0) << err;
    EXPECT_EQ(p.host.engine.time().frameCount, before) << "already shown: no wait at all";
}

// Each key command presses its key for exactly one frame.
TEST(HeadlessRun, KeyCommandsPressOneKeyForOneFrame)
{
    ProbeApp p;
    ASSERT_TRUE(p.app->open());
    p.host.engine.loadSceneNow("Keys");
    std::string out, err;
    // The 0.05 s are 3 frames and leave the three dots between 'd' and 'e'; print runs no frame of
    // its own, or another dot would follow the 's'.
    int code = p.script("key left\nkey right\nkey up\nkey down\nwait 0.05\nkey enter\nkey space\nprint Keys\n", out, err);
    EXPECT_EQ(code, 0) << err;
    // The first frame is the screen's start, which the runner gives a loaded screen first.
    EXPECT_EQ(out, "Keys=.lrud...es\n");
}

// Each back command is one press of the back key, even straight after another.
TEST(HeadlessRun, EachBackCommandIsOnePress)
{
    ProbeApp p;
    ASSERT_TRUE(p.app->open());
    p.host.engine.loadSceneNow("Keys");
    std::string out, err;
    // Without the frame up in between, the key would seem held down and the second command would
    // not count as a new press.
    ASSERT_EQ(p.script("back\nback\nprint Keys\n", out, err), 0) << err;
    EXPECT_EQ(out, "Keys=.b.b.\n") << "down for a frame, then a frame up";
}

TEST(HeadlessRun, FailingLinesStopWithAClearMessage)
{
    struct Case {
        std::string script;
        // Only a part of the error output has to match; cases that include "probe.tavo:" also pin
        // the script name and line number.
        std::string message;
    };
    const Case cases[] = {
        {"expect-scene Other\n", "probe.tavo:1: expected screen 'Other', found 'Probe'"},
        {"wait 0\nexpect-text Counter 7\n", "probe.tavo:2: expected Counter to show '7', found '0'"},
        {"tap Missing\n", "no active button named 'Missing'"},
        {"wait soon\n", "wait needs a number"},
        {"jump high\n", "unknown command 'jump'"},
        {"print Nothing\n", "no text object named 'Nothing'"},
        {"wait-scene Other 0.5\n", "probe.tavo:1: waited 0.5 s for screen 'Other', still on 'Probe'"},
        {"wait-scene Other\n", "wait-scene needs a screen name and a number of seconds"},
        {"key escape\n", "probe.tavo:1: key needs one of left, right, up, down, enter, space, found 'escape'"},
        {"key\n", "key needs one of"},
        {"where Missing\n", "probe.tavo:1: where: no active object named 'Missing' on screen 'Probe'"},
        {"where\n", "where: no active object named ''"},
        {"wait-active Missing 0.5\n", "probe.tavo:1: waited 0.5 s for 'Missing' to show on screen 'Probe'"},
        {"wait-active Counter\n", "wait-active needs an object name and a number of seconds"},
        {"wait-text Counter 0\n", "wait-text needs an object name, a text and a number of seconds"},
        {"wait-text Counter 5 0.5\n", "probe.tavo:1: waited 0.5 s for Counter to show '5', found '0'"},
        {"wait-text Nothing 5 0.1\n", "waited 0.1 s for Nothing to show '5', found ''"},
    };
    // Each case gets a fresh app, so waiting or tapping in one cannot change what the next one
    // finds.
    for (auto& c : cases) {
        ProbeApp p;
        ASSERT_TRUE(p.app->open());
        std::string out, err;
        EXPECT_NE(p.script(c.script, out, err), 0) << c.script;
        EXPECT_NE(err.find(c.message), std::string::npos) << "got: " << err;
    }
}

TEST(HeadlessRun, TheBinaryExitsNonZeroOnAFailedExpectation)
{
    fs::path dir = scratchDir("binary");
    writeFile(dir / "fail.tavo", "wait 0.5\nexpect-scene NoSuchScreen\n");
    writeFile(dir / "pass.tavo", "wait 0.5\nexpect-scene Splash\nquit\n");
    // Here the game runs as a process of its own with its real screens, which is why the expected
    // screen is "Splash" and not "Probe". The data folder lies in the scratch folder, away from a
    // player's own settings.
    auto bad = runGame("--headless --seed 3 --data-dir " + (dir / "data").string() + " --script " +
                       (dir / "fail.tavo").string());
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("expected screen 'NoSuchScreen', found 'Splash'"), std::string::npos) << bad.output;
    auto good = runGame("--headless --seed 3 --data-dir " + (dir / "data").string() + " --script " +
                        (dir / "pass.tavo").string());
    EXPECT_EQ(good.exitCode, 0) << good.output;
    auto usage = runGame("--bogus");
    // Wrong usage has its own exit code, so a caller can tell it from a failed script line.
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.output.find("unknown option '--bogus'"), std::string::npos);
    fs::remove_all(dir);
}

TEST(AppOptions, ReadsEveryOptionAndRefusesBadValues)
{
    const char* argv[] = {"tavo", "--seed", "42", "--scene", "SampleScene", "--data-dir", "d", "--script", "s.tavo",
                          "--window", "360x640", "--speed", "8"};
    AppOptions o;
    std::string error;
    // The count 13 has to match the entries of argv, program name included; change both together.
    ASSERT_TRUE(parseAppOptions(13, const_cast<char**>(argv), o, error)) << error;
    EXPECT_EQ(o.paceSpeed, 8);
    EXPECT_EQ(o.seed, 42u);
    // "--headless" is not among the arguments above, so only "--script" can have set this.
    EXPECT_TRUE(o.headless) << "a script implies a headless run";
    EXPECT_EQ(o.scene, "SampleScene");
    EXPECT_EQ(o.windowWidth, 360);

    // One case for each way to be wrong: a negative or missing seed, a window without sizes, a
    // word instead of a number, and speeds on both sides of the allowed range, within which 8
    // lies.
    const std::vector<std::vector<const char*>> bad = {
        {"tavo", "--seed", "-1"}, {"tavo", "--seed"}, {"tavo", "--window", "big"}, {"tavo", "--seconds", "x"},
        {"tavo", "--speed", "0.5"}, {"tavo", "--speed", "50"}, {"tavo", "--speed", "fast"}};
    for (auto args : bad) {
        // Fresh options for each case, so values from an earlier one cannot affect the result.
        AppOptions b;
        EXPECT_FALSE(parseAppOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), b, error))
            << args[1];
    }
}

// Which OpenGL rasterisers draw on the processor: there the window takes SDL's software
// renderer instead.
TEST(RendererChoice, OpenGlOnTheProcessorIsRecognised)
{
    // The AMD entry names LLVM although it draws on the graphics card, so that word alone must not
    // decide, while "llvmpipe" must. An empty name counts as hardware.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"", false},
    };
    for (const auto& [name, software] : cases) EXPECT_EQ(drawsInSoftware(name), software) << name;
}
