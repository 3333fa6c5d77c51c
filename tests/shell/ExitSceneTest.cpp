/*
 * Drives the exit screen in a headless host against a loopback HTTP server that plays the
 * promotion's web site. A test arranges the server's answers and the addresses, calls open() to
 * load the scene, then runs frames until a picture, a request or a log line appears, and taps. Two
 * parameter tables cover promotion texts whose picture does show, and failures that leave the
 * screen's own picture in place. The remaining tests cover timing, the other buttons and leaving
 * the screen with a request under way.
 */
#include <gtest/gtest.h>

#include "platform/ui/Text.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/TestMedia.h"
#include "platform/ui/Button.h"
#include "shell/exit/AddScript.h"
#include "common/Constant.h"
#include "shell/exit/ReadTextExit.h"
#include "support/HeadlessHost.h"
#include "support/LoopbackHttpServer.h"

namespace {

using Reply = LoopbackHttpServer::Reply;

// Bounds framesUntil(), so a condition that is never met fails the test instead of hanging it.
constexpr int kMaxFrames = 4000;
const std::string kOfflineStore = "https://store.example/apps/more-from-us";

// Every byte of the RGBA pixels is 0x80; 12 by 8 takes 384 of them. The string is built from a
// range, so zero bytes in the PNG do not cut it short.
std::string pngBody(int w, int h)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0x80);
    auto png = testmedia::makePng(w, h, rgba);
    return {png.begin(), png.end()};
}

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty, or the loop would not end.
void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// GoogleTest builds a new fixture for each test, so log lines, opened addresses and hit counts
// start afresh.
class ExitSceneTest : public ::testing::Test {
protected:
    // /exit.txt is left unserved, so a test that adds nothing gets a 404 for the text. Tests may
    // still replace these addresses and replies before open().
    void SetUp() override
    {
        constant.EXIT_URL = server.url("/exit.txt");
        constant.OFFLINE_EXIT_URL = kOfflineStore;
        server.serve("/promo.png", Reply{200, pngBody(12, 8), "image/png"});
    }

    // The promotion text with {pic} and {target} filled in with this server's addresses.
    std::string promotion(std::string text) const
    {
        replaceAll(text, "{pic}", server.url("/promo.png"));
        replaceAll(text, "{target}", server.url("/target"));
        return text;
    }

    // Call it after the server and addresses are arranged, and again for each visit, because the
    // button belongs to the loaded scene. The default picture is noted before any further frame
    // can swap it. A failed ASSERT here leaves open() but not the calling test.
    void open()
    {
        ASSERT_TRUE(host.engine.loadSceneNow("ExitScene"));
        promo = host.findAs<Button>("Promotion");
        ASSERT_NE(promo, nullptr);
        defaultPicture = promo->picture();
    }

    // Runs frames until done() holds, letting the web client sleep on its sockets between them.
    bool framesUntil(const std::function<bool()>& done)
    {
        // done() is asked before each frame, so the loop stops on the very frame that met it and a
        // condition already true costs no frame.
        for (int i = 0; i < kMaxFrames; ++i) {
            if (done()) return true;
            host.frames(1);
            host.web.waitForActivity(5);
        }
        // The last frame may have met the condition after the loop's final check.
        return done();
    }

    bool showsFetchedPicture() const
    {
        // The size matches the 12 by 8 picture served in SetUp(), and the pointer comparison rules
        // out the screen's own picture.
        const PicturePtr& p = promo->picture();
        return p && p != defaultPicture && p->width == 12 && p->height == 8;
    }

    // Taps the promotion; returns the addresses that tap opened.
    std::vector<std::string> tapPromotion()
    {
        // The device's list grows over the whole test, so the entries already there are skipped:
        // after one earlier tap, the copy starts at index 1.
        const std::size_t before = host.device.openedUrls().size();
        EXPECT_TRUE(host.tap("Promotion"));
        return {host.device.openedUrls().begin() + static_cast<long>(before), host.device.openedUrls().end()};
    }

    // Looked up on each call, so a second visit gets the new scene's component. The exit scene
    // must be loaded, as the result is dereferenced unchecked.
    ReadTextExit& loader() { return *host.engine.scene().findComponent<ReadTextExit>(); }
    AddScript& screen() { return *host.engine.scene().findComponent<AddScript>(); }

    HeadlessHost host;
    // Refers into host, which must therefore be declared first; a test's change reaches the world
    // the screen runs in.
    Constant& constant = host.world.constant;
    LoopbackHttpServer server;
    Button* promo = nullptr;
    PicturePtr defaultPicture;
};

TEST_F(ExitSceneTest, TheScreenHasItsControlsAndItsOwnPicture)
{
    open();
    for (const char* name : {"Promotion", "Quit", "RateUs", "Back"}) {
        Vec2 where;
        EXPECT_EQ(host.engine.scene().ui().tapTarget(name, where), "") << name;
    }
    ASSERT_TRUE(defaultPicture);
    EXPECT_EQ(defaultPicture->name, "exit/promotion_default");
    EXPECT_GT(defaultPicture->width, 16) << "the real picture, not the missing-file stand-in";
    EXPECT_FALSE(host.log.hasError("Assets:"));
}

// Uses no fixture, because ExitSceneTest::SetUp() overwrites two of the addresses compared here.
TEST(ExitSceneAddresses, ComeFromTheDeploymentSettings)
{
    HeadlessHost host;
    const Constant& constant = host.world.constant;
    // Without this, two empty addresses would count as a match.
    EXPECT_FALSE(host.deployment.exitUrl.empty());
    EXPECT_EQ(constant.EXIT_URL, host.deployment.exitUrl);
    EXPECT_EQ(constant.OFFLINE_EXIT_URL, host.deployment.offlineExitUrl);
    EXPECT_EQ(constant.SPLASH_URL, host.deployment.splashUrl);
    EXPECT_EQ(constant.OFFLINE_SPLASH_URL, host.deployment.offlineSplashUrl);
}

// The texts hold {pic} and {target} because the server's address is known only when the test runs;
// promotion() fills them in.
struct PromotionCase {
    const char* name;
    const char* text;
    // What a tap opens once the picture shows; empty: nothing.
    const char* opens;
    // A line the log must hold after that tap; empty: none needed.
    const char* logged;
};
// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const PromotionCase& c, std::ostream* os) { *os << c.name; }

class PromotionText : public ExitSceneTest, public ::testing::WithParamInterface<PromotionCase> {};

TEST_P(PromotionText, ShowsThePictureAndATapOpensFieldOne)
{
    server.serve("/exit.txt", promotion(GetParam().text));
    open();
    ASSERT_TRUE(framesUntil([&] { return showsFetchedPicture(); }));
    EXPECT_EQ(server.hits("/promo.png"), 1);
    ASSERT_TRUE(loader().splitString);
    EXPECT_EQ(loader().splitString->front(), server.url("/promo.png"));

    // An empty opens stays empty through promotion() and stands for no opened address; "{target}"
    // becomes this server's /target.
    const std::string expected = promotion(GetParam().opens);
    auto opened = tapPromotion();
    EXPECT_EQ(opened, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    if (*GetParam().logged) {
        EXPECT_TRUE(host.log.hasError(GetParam().logged));
    }
    EXPECT_TRUE(host.device.refusedUrls().empty()) << "bad targets are stopped before the device";
    // This prefix marks a failed load. A bad target is reported at the tap, while the picture
    // itself loaded well.
    EXPECT_FALSE(host.log.hasError("Error .. "));
}

// Each row has a good picture, so a bad target opens nothing at all, not even the store page.
// "{pic}&" splits into the picture and an empty target, which is refused as an address, while
// "{pic}" has no second field and is logged as naming no target.
INSTANTIATE_TEST_SUITE_P(
    Table, PromotionText,
    ::testing::Values(
        PromotionCase{"TwoFields", "{pic}&{target}", "{target}", ""},
        PromotionCase{"ThreeFields", "{pic}&{target}&https://third.example/ignored", "{target}", ""},
        PromotionCase{"NoAmpersand", "{pic}", "", "names no target"},
        PromotionCase{"EmptyTarget", "{pic}&", "", "'' is not an http or https address"},
        PromotionCase{"ScriptTarget", "{pic}&javascript:alert(1)", "", "is not an http or https address"},
        PromotionCase{"FileTarget", "{pic}&file:///etc/passwd", "", "is not an http or https address"},
        PromotionCase{"StoreSchemeTarget", "{pic}&market://details?id=x", "", "is not an http or https address"},
        // Fields are taken exactly as they stand, so a final line break spoils the target.
        PromotionCase{"TargetWithLineBreak", "{pic}&{target}\n", "", "is not an http or https address"}),
    [](const auto& p) { return std::string(p.param.name); });

// setUp runs before the scene loads, so the fault is in place for the first request. logged is the
// part of the log line that tells the test the failure has happened.
struct FailureCase {
    const char* name;
    std::function<void(LoopbackHttpServer&)> setUp;
    const char* logged;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PromotionFailure : public ExitSceneTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PromotionFailure, IsLoggedTheOwnPictureStaysAndATapOpensTheStorePage)
{
    GetParam().setUp(server);
    open();
    ASSERT_TRUE(framesUntil([&] { return host.log.hasError(GetParam().logged); }))
        << (host.log.entries().empty() ? "" : host.log.entries().back().line);
    // A few more frames give a wrong late change of picture the chance to show.
    host.frames(3);
    EXPECT_EQ(promo->picture(), defaultPicture);
    EXPECT_EQ(loader().LoadImage(), nullptr);
    EXPECT_FALSE(screen().isClick);
    EXPECT_EQ(tapPromotion(), std::vector<std::string>{kOfflineStore});
    EXPECT_EQ(host.sceneName(), "ExitScene");
}

// The text is well formed, so whatever fails afterwards is the picture.
void promoteThisServersPicture(LoopbackHttpServer& s, const std::string& picturePath)
{
    s.serve("/exit.txt", s.url(picturePath) + "&" + s.url("/target"));
}

// The rows follow the load through its stages: fetching the text, checking the picture's address,
// fetching the picture and decoding it. The long text is one byte over kMaxTextBytes, so it also
// pins the limit from above.
INSTANTIATE_TEST_SUITE_P(
    Table, PromotionFailure,
    ::testing::Values(
        FailureCase{"ServerDown", [](LoopbackHttpServer& s) { s.stop(); }, "Error .. no connection to http://127.0.0.1"},
        FailureCase{"TextMissing", [](LoopbackHttpServer&) {}, "Error .. HTTP status 404"},
        FailureCase{"TextTooLong",
                    [](LoopbackHttpServer& s) { s.serve("/exit.txt", std::string(ReadTextExit::kMaxTextBytes + 1, 'a')); },
                    "Error .. body too large"},
        FailureCase{"TextNotAnAddress", [](LoopbackHttpServer& s) { s.serve("/exit.txt", "hello&world"); },
                    "Error .. no promotion picture: not an http or https address: hello"},
        FailureCase{"PictureMissing", [](LoopbackHttpServer& s) { promoteThisServersPicture(s, "/gone.png"); },
                    "Error .. no promotion picture: HTTP status 404"},
        FailureCase{"PictureNotAPicture",
                    [](LoopbackHttpServer& s) {
                        promoteThisServersPicture(s, "/promo.png");
                        // Replaces the good picture from SetUp(). The type still says PNG, so the
                        // bytes themselves must be what gets it refused.
                        s.serve("/promo.png", Reply{200, "<html>a web page, not a picture</html>", "image/png"});
                    },
                    "cannot be shown: not a PNG or JPEG picture"},
        FailureCase{"PictureCutShort",
                    [](LoopbackHttpServer& s) {
                        promoteThisServersPicture(s, "/promo.png");
                        // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 keeps
                        // the size readable and breaks off inside the next chunk.
                        s.serve("/promo.png", Reply{200, pngBody(12, 8).substr(0, 40), "image/png"});
                    },
                    "cannot be shown"},
        FailureCase{"PictureTooLarge",
                    [](LoopbackHttpServer& s) {
                        promoteThisServersPicture(s, "/promo.png");
                        // At 3 MiB the body is refused while being fetched, hence the "no
                        // promotion picture" line and not "cannot be shown".
                        s.serve("/promo.png", Reply{200, std::string(3 * 1024 * 1024, '\x89'), "image/png", 0, false});
                    },
                    "Error .. no promotion picture: body too large"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ExitSceneTest, AnAddressThatIsNotHttpIsNeverFetched)
{
    constant.EXIT_URL = "file:///etc/passwd";
    open();
    ASSERT_TRUE(framesUntil([&] { return host.log.hasError("Error .. not an http or https address: file:///etc/passwd"); }));
    EXPECT_EQ(tapPromotion(), std::vector<std::string>{kOfflineStore});
}

TEST_F(ExitSceneTest, ATapBeforeAnythingHasArrivedOpensTheStorePage)
{
    // The answer is held back far beyond the two frames run below, so the tap comes before even
    // the text.
    server.serve("/exit.txt", Reply{200, promotion("{pic}&{target}"), "text/plain", 30});
    open();
    host.frames(2);
    EXPECT_EQ(tapPromotion(), std::vector<std::string>{kOfflineStore});
}

TEST_F(ExitSceneTest, UntilThePictureArrivesATapOpensTheStorePageEvenWithTheTextIn)
{
    server.serve("/exit.txt", promotion("{pic}&{target}"));
    server.serve("/promo.png", Reply{200, pngBody(12, 8), "image/png", 0.4});
    open();
    // A request for the picture proves that the text has arrived and been split, while the delayed
    // picture has not come yet.
    ASSERT_TRUE(framesUntil([&] { return server.hits("/promo.png") == 1; }));
    ASSERT_TRUE(loader().splitString);
    EXPECT_EQ(tapPromotion(), std::vector<std::string>{kOfflineStore});

    ASSERT_TRUE(framesUntil([&] { return showsFetchedPicture(); }));
    EXPECT_EQ(tapPromotion(), std::vector<std::string>{server.url("/target")});
}

TEST_F(ExitSceneTest, ThePictureShowsOnTheFrameAfterItArrives)
{
    server.serve("/exit.txt", promotion("{pic}&{target}"));
    open();
    // framesUntil() returns without another frame once the loader has the picture, which leaves
    // the moment before the button takes it open to inspection.
    ASSERT_TRUE(framesUntil([&] { return loader().LoadImage() != nullptr; }));
    EXPECT_EQ(promo->picture(), defaultPicture);
    EXPECT_FALSE(screen().isClick);
    host.frames(1);
    EXPECT_EQ(promo->picture(), loader().LoadImage());
    EXPECT_TRUE(screen().isClick);
}

TEST_F(ExitSceneTest, QuitEndsTheAppAtOnce)
{
    open();
    EXPECT_FALSE(host.device.quitRequested());
    ASSERT_TRUE(host.tap("Quit"));
    EXPECT_TRUE(host.device.quitRequested());
}

TEST_F(ExitSceneTest, RateUsOpensThisGamesStorePage)
{
    open();
    ASSERT_TRUE(host.tap("RateUs"));
    EXPECT_EQ(host.device.openedUrls(), std::vector<std::string>{host.deployment.storeUrl});
}

TEST_F(ExitSceneTest, RateUsOpensNothingButWebAddresses)
{
    // Must be set before open(). The expected log line shows the address cut off after "details",
    // without its query.
    host.deployment.storeUrl = "market://details?id=com.example";
    open();
    ASSERT_TRUE(host.tap("RateUs"));
    EXPECT_EQ(host.device.openedUrls(), std::vector<std::string>{});
    EXPECT_TRUE(host.log.hasError("store page 'market://details...' is not an http or https address"));
    auto* message = host.findAs<Text>("ExitMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text, "This game has no store page to open.") << "said on the screen, not only in the log";
}

TEST_F(ExitSceneTest, BackReturnsToTheMainMenu)
{
    open();
    ASSERT_TRUE(host.tap("Back"));
    EXPECT_EQ(host.sceneName(), "MainMenu");
}

TEST_F(ExitSceneTest, LeavingDropsTheFetchesAndEveryVisitFetchesAgain)
{
    // An empty main menu starts no requests of its own, so pendingCount() below counts just what
    // the exit screen left behind.
    host.engine.registerScene("MainMenu", [](Scene&) {});
    server.serve("/exit.txt", promotion("{pic}&{target}"));
    server.serve("/promo.png", Reply{200, pngBody(12, 8), "image/png", 0.3});
    open();
    // Leaves only once the picture request is under way, so there is a fetch to drop.
    ASSERT_TRUE(framesUntil([&] { return server.hits("/promo.png") == 1; }));
    ASSERT_TRUE(host.tap("Back"));
    EXPECT_EQ(host.sceneName(), "MainMenu");
    host.frames(1);
    EXPECT_EQ(host.web.pendingCount(), 0u) << "the picture request ended with its screen";

    // Back again: a new text and a new picture; the first visit's answer reaches nobody.
    open();
    ASSERT_TRUE(framesUntil([&] { return showsFetchedPicture(); }));
    EXPECT_EQ(server.hits("/exit.txt"), 2);
    EXPECT_EQ(server.hits("/promo.png"), 2);
    // Two picture requests reached the server but one arrival was logged: the first visit's answer
    // was dropped.
    EXPECT_EQ(host.log.count(LogLevel::Info, "ReadTextExit: promotion picture"), 1);
    EXPECT_EQ(tapPromotion(), std::vector<std::string>{server.url("/target")});
}

}  // namespace
