/*
 * Walks through the menu screens of a headless app as a player would, from the splash over login
 * and main menu to the choice of a match. Tests load a screen, advance simulated time until its
 * controls accept input, tap by control name, and then read the scene name, settings, sounds,
 * adverts and log the host has recorded. Delays are checked from both sides, just before and just
 * after they run out. The last test leaves the menus and checks how device tilt becomes a force on
 * the ball.
 */
#include <gtest/gtest.h>

#include "core/board/Tavo_Array_Multiplayer.h"
#include "platform/engine/RigidBody.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "common/Constant.h"
#include "shell/components/PlayerController.h"
#include "common/SoundManager.h"
#include "common/FacebookAndPlayFabManager.h"
#include "social/login/MainMenu.h"
#include "support/HeadlessHost.h"

namespace {

// Each test gets a fresh app: switches off and new match records.
struct MenuFlow : ::testing::Test {
    HeadlessHost host{7};
    // This and the next member refer into host, so they must be declared after it.
    Constant& constant = host.world.constant;
    Tavo_Array_Multiplayer& online = host.world.records.online;

    // Loads a screen and lets its entry animation finish, so its controls take taps.
    void open(const std::string& screen)
    {
        // Loading a screen that is already shown counts as a new visit, which several tests use to
        // start afresh. The fatal assertion here ends only this helper, not the calling test.
        host.engine.loadSceneNow(screen);
        host.seconds(2.0);
        ASSERT_EQ(host.sceneName(), screen);
    }
    void tap(const std::string& name)
    {
        std::string why;
        ASSERT_TRUE(host.tap(name, &why)) << why;
    }
    // The panel is dereferenced without a check, so its screen must be loaded. Callers let half a
    // second pass after a tap before they ask.
    bool popupOpen(const std::string& name = "InternetPopup") { return host.findAs<Panel>(name)->getBool("open"); }
    int menuMusicPlays() { return host.audio.playCount("music/menu_loop"); }
};

}  // namespace

TEST_F(MenuFlow, FromTheSplashThroughTheMenusToAnOfflineMatch)
{
    // Starting from 0 makes the later 1 a proof that the launch wrote the setting.
    host.settings.setInt("Sound", 0);
    host.engine.loadSceneNow("Splash");
    // 4.9 seconds here and 0.2 more below bracket the splash's five seconds: still shown at 4.9,
    // gone at 5.1.
    host.seconds(4.9);
    EXPECT_EQ(host.sceneName(), "Splash");
    EXPECT_EQ(host.settings.getInt("Sound"), 1) << "every launch turns sound back on";
    EXPECT_EQ(host.settings.getInt("Music"), 1);
    host.seconds(0.2);
    ASSERT_EQ(host.sceneName(), "LoginScene");
    EXPECT_EQ(host.ads.requests(), 1) << "the splash shows the interstitial for a player never logged in";

    std::string why;
    EXPECT_FALSE(host.tap("Guest", &why)) << "input stays off for the first second";
    host.seconds(1.2);
    tap("Guest");
    host.frames(1);
    ASSERT_EQ(host.sceneName(), "MainMenu");
    EXPECT_TRUE(constant.Sound);
    EXPECT_EQ(menuMusicPlays(), 1);

    host.seconds(1.5);
    tap("Play");
    // The same bracket for the two-second wait of Play: nothing at 1.9, the next screen at 2.1.
    host.seconds(1.9);
    EXPECT_EQ(host.sceneName(), "MainMenu") << "play waits 2 seconds";
    host.seconds(0.2);
    ASSERT_EQ(host.sceneName(), "GameSelection");

    // Compared as a difference, so stops from earlier screens do not matter.
    int musicStops = host.audio.stopCount("music/menu_loop");
    tap("Offline");
    host.frames(1);
    EXPECT_EQ(host.sceneName(), "SampleScene");
    EXPECT_EQ(host.settings.getInt("Multi"), 2);
    EXPECT_EQ(host.audio.stopCount("music/menu_loop"), musicStops + 1) << "choosing a mode stops the menu music";
}

TEST_F(MenuFlow, ALoggedInPlayerSkipsTheSplashAdvertAndTheLoginScreen)
{
    host.settings.setInt("Login", 2);
    host.engine.loadSceneNow("Splash");
    host.seconds(5.1);
    EXPECT_EQ(host.ads.requests(), 0);
    ASSERT_EQ(host.sceneName(), "LoginScene");

    // Set before the login scene loads, because the scene is expected to pass on to the menu
    // within its first two frames.
    FacebookAndPlayFabManager::Instance().IsLoggedOnFacebook = true;
    host.engine.loadSceneNow("LoginScene");
    host.frames(2);
    EXPECT_EQ(host.sceneName(), "MainMenu");
}

TEST_F(MenuFlow, TheSoundSwitchWritesTheSettingAndStopsOrStartsTheMenuMusic)
{
    host.settings.setInt("Sound", 1);
    open("MainMenu");
    ASSERT_TRUE(host.find("SoundOn")->active());
    int plays = menuMusicPlays();

    tap("Sound");
    EXPECT_EQ(host.settings.lastIntWritten("Sound"), 0);
    EXPECT_FALSE(constant.Sound);
    EXPECT_FALSE(constant.Music);
    EXPECT_EQ(host.audio.stopCount("music/menu_loop"), 1);
    EXPECT_FALSE(host.find("SoundOn")->active());
    EXPECT_TRUE(host.find("SoundOff")->active());
    // Read after switching off, so the increase of one checked below belongs to switching on
    // alone.
    int clicks = host.audio.playCount("sfx/click");

    tap("Sound");
    EXPECT_EQ(host.settings.lastIntWritten("Sound"), 1);
    EXPECT_TRUE(constant.Sound);
    EXPECT_EQ(menuMusicPlays(), plays + 1);
    EXPECT_EQ(host.audio.playCount("sfx/click"), clicks + 1) << "only switching on clicks";
    EXPECT_TRUE(host.find("SoundOn")->active());
}

TEST_F(MenuFlow, OpeningTheMenuWithSoundOffKeepsTheSwitches)
{
    // The stored setting and the switches in memory disagree on purpose: the icon and the music
    // must follow the setting, while the switches stay as they were.
    host.settings.setInt("Sound", 0);
    constant.Sound = true;
    constant.Music = true;
    open("MainMenu");
    EXPECT_TRUE(host.find("SoundOff")->active());
    EXPECT_FALSE(host.find("SoundOn")->active());
    EXPECT_TRUE(constant.Sound);
    EXPECT_EQ(menuMusicPlays(), 0);
}

TEST_F(MenuFlow, AGuestGetsANewNameOnEveryVisit)
{
    open("MainMenu");
    std::string first = host.findAs<Text>("PlayerName")->text;
    open("MainMenu");
    std::string second = host.findAs<Text>("PlayerName")->text;
    for (const auto& name : {first, second}) {
        ASSERT_GE(name.size(), 2u);
        EXPECT_EQ(name[0], 'G');
        // Converting the digits to a number and back must give the same text: "G42" yields 42 and
        // "42" again, while "G042" would yield "42" and fail.
        int n = std::stoi(name.substr(1));
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 10000);
        EXPECT_EQ(name.substr(1), std::to_string(n)) << "no leading zeros";
    }
    EXPECT_NE(first, second);
    // The room client and the online match record must both carry the name of the latest visit,
    // not the first.
    EXPECT_EQ(host.rooms.nickName(), second);
    EXPECT_EQ(online.Pid, second);
}

TEST_F(MenuFlow, WithoutNetworkShareAndHighScoreOpenThePopupAndItsButtonsOnlyCloseIt)
{
    host.device.setInternetReachable(false);
    // All four pairs of control and closing button run on a freshly loaded menu, so no popup is
    // left over from the pair before.
    for (const char* control : {"Share", "HighScore"}) {
        for (const char* closer : {"Retry", "PlayOffline"}) {
            open("MainMenu");
            int clicks = host.audio.playCount("sfx/click");
            tap(control);
            host.seconds(0.5);
            EXPECT_TRUE(popupOpen()) << control;
            tap(closer);
            host.seconds(0.5);
            EXPECT_FALSE(popupOpen()) << control << " then " << closer;
            EXPECT_EQ(host.sceneName(), "MainMenu");
            // The count is compared after both taps, so neither Share nor the button that closes
            // the popup may have clicked.
            if (std::string(control) == "Share") {
                EXPECT_EQ(host.audio.playCount("sfx/click"), clicks) << "no click without network";
            }
        }
    }
}

TEST_F(MenuFlow, MenuControlsGoWhereTheySay)
{
    struct Case {
        const char* control;
        const char* screen;
        int adverts;
    };
    // Exit requests an advert on the way out and Privacy does not; the request count is compared
    // per case because it keeps growing over the loop.
    const Case cases[] = {{"Privacy", "PrivacyPolicy", 0}, {"Exit", "ExitScene", 1}};
    for (auto& c : cases) {
        open("MainMenu");
        int before = host.ads.requests();
        tap(c.control);
        host.frames(1);
        EXPECT_EQ(host.sceneName(), c.screen);
        EXPECT_EQ(host.ads.requests() - before, c.adverts) << c.control;
    }

    open("MainMenu");
    tap("Help");
    EXPECT_TRUE(host.find("HelpPanel")->active());
    // Taken with the help panel already open, so the one extra request comes from closing it.
    int before = host.ads.requests();
    tap("HelpBack");
    EXPECT_FALSE(host.find("HelpPanel")->active());
    EXPECT_EQ(host.ads.requests(), before + 1);
}

TEST_F(MenuFlow, RateAndMoreOpenTheStoreAddressesOfTheDeployment)
{
    open("MainMenu");
    tap("Rate");
    tap("More");
    ASSERT_EQ(host.device.openedUrls().size(), 2u);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    for (auto& url : host.device.openedUrls()) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_NE(host.device.openedUrls()[0], host.device.openedUrls()[1]);
}

TEST_F(MenuFlow, OnlineModesNeedTheNetworkAndOfflineNeverAsks)
{
    struct Case {
        const char* control;
        const char* screen;
        bool writesMulti;
    };
    const Case cases[] = {{"Random", "DelayStartMenuDemo", true},
                          {"Friends", "CustomMatchmakingMenuDemo", true},
                          {"Create", "CustomMatchmakingMenuDemo", false},
                          {"Join", "CustomMatchmakingMenuDemo", false}};
    // Without network an online mode must stop at the popup before it writes the mode. Offline is
    // then tapped on the same screen and must still work, storing 2 where the online modes store
    // 1.
    host.device.setInternetReachable(false);
    open("GameSelection");
    tap("Random");
    host.seconds(0.5);
    EXPECT_TRUE(popupOpen());
    EXPECT_FALSE(host.settings.wasWritten("Multi"));
    tap("PlayOffline");
    host.seconds(0.5);
    EXPECT_FALSE(popupOpen());
    tap("Offline");
    host.frames(1);
    EXPECT_EQ(host.settings.getInt("Multi"), 2);

    host.device.setInternetReachable(true);
    for (auto& c : cases) {
        // Create and Join must not write the mode, but the value 1 from the earlier cases is still
        // stored, so only a cleared write record can tell.
        host.settings.clearWrites();
        open("GameSelection");
        tap(c.control);
        // The matchmaking screens come with the online issue; until then the load is refused.
        EXPECT_EQ(host.settings.wasWritten("Multi"), c.writesMulti) << c.control;
        if (c.writesMulti) {
            EXPECT_EQ(host.settings.getInt("Multi"), 1);
        }
    }
}

// Escape on the desktop is the phone's back key, so both leave the same screens the same way.
TEST_F(MenuFlow, TheBackKeyLeavesForTheMenuWithAClickOnThePhoneAndTheDesktop)
{
    // With sound off there would be no click to count.
    constant.Sound = true;
    for (const char* platform : {"Android", "Linux", "Windows"}) {
        host.device.setPlatformName(platform);
        for (const char* screen : {"GameSelection", "PrivacyPolicy"}) {
            open(screen);
            host.frames(3);
            EXPECT_EQ(host.sceneName(), screen) << platform << ": nothing leaves while the key is up";
            int clicks = host.audio.playCount("sfx/click");
            host.device.setBackKeyHeld(true);
            host.frames(1);
            EXPECT_EQ(host.sceneName(), "MainMenu") << platform << " " << screen;
            EXPECT_GT(host.audio.playCount("sfx/click"), clicks) << platform << " " << screen;
            // Released before the next screen opens; a key still held would leave that screen
            // during the two seconds open() runs, and its scene check would fail.
            host.device.setBackKeyHeld(false);
        }
    }
}

TEST_F(MenuFlow, ThePrivacyPagesBackControlLeavesWithoutASound)
{
    constant.Sound = true;
    open("PrivacyPolicy");
    int clicks = host.audio.playCount("sfx/click");
    tap("PrivacyBack");
    host.frames(1);
    EXPECT_EQ(host.sceneName(), "MainMenu");
    EXPECT_EQ(host.audio.playCount("sfx/click"), clicks) << "the back control makes no sound";
}

TEST_F(MenuFlow, LoginButtonChecksTheNetworkAndTheBackEndIdentity)
{
    host.device.setInternetReachable(false);
    open("LoginScene");
    tap("FacebookLogin");
    host.seconds(0.5);
    EXPECT_TRUE(popupOpen());
    tap("PlayOffline");
    host.seconds(0.5);
    EXPECT_FALSE(popupOpen());
    EXPECT_EQ(host.sceneName(), "LoginScene");
    EXPECT_FALSE(host.find("Loading")->active()) << "a first-time player gets no automatic login";

    host.device.setInternetReachable(true);
    auto& manager = FacebookAndPlayFabManager::Instance();
    // With the title id empty, the login has to end with a logged error even though the network is
    // back.
    manager._playFabTitleId.clear();
    tap("FacebookLogin");
    EXPECT_TRUE(host.log.hasError("PlayFabTitleId is null."));
    EXPECT_FALSE(manager.IsLoggedOnFacebook);
}

TEST_F(MenuFlow, AReturningPlayerSeesTheLoadingIndicatorAndALoginTwoSecondsIn)
{
    host.settings.setInt("Login", 2);
    // Loaded directly, since open() would run two seconds and use up the very delay that is
    // measured here.
    host.engine.loadSceneNow("LoginScene");
    host.frames(1);
    EXPECT_TRUE(host.find("Loading")->active());
    host.log.clear();
    // Together with the one frame above this stays just under two seconds, and the next 0.2 goes
    // past them.
    host.seconds(1.9);
    EXPECT_EQ(host.log.count(LogLevel::Info, "ScoreDeck.LogOnFacebook"), 0);
    host.seconds(0.2);
    EXPECT_EQ(host.log.count(LogLevel::Info, "ScoreDeck.LogOnFacebook"), 1) << "the automatic login was tried";
}

TEST_F(MenuFlow, PostingATypedScoreNeedsAWholeNumber)
{
    open("LoginScene");
    auto* login = host.engine.scene().findComponent<MainMenu>();
    ASSERT_NE(login, nullptr);
    struct Case {
        const char* text;
        bool posts;
    };
    // "12a" is the telling case: a lenient conversion would read 12 and post it, but the whole
    // text has to be a number.
    for (auto c : {Case{"", false}, Case{"12a", false}, Case{"42", true}}) {
        host.log.clear();
        Text t("Score", c.text);
        login->PostScoreOnPlayFab(t);
        // The error line naming the update call is the sign that a post was tried, so it must
        // appear for "42" and for no other text.
        EXPECT_EQ(host.log.hasError("ScoreDeck.UpdateStat"), c.posts) << c.text;
    }
}

TEST(PlayerControllerTilt, PushesAlongTheSidewaysAndForwardTiltOnly)
{
    HeadlessHost host(1, false);
    PlayerController* controller = nullptr;
    RigidBody* body = nullptr;
    host.engine.registerScene("Tilt", [&](Scene& s) {
        auto& ball = s.ui().root().add<Node>("Ball");
        body = &s.add<RigidBody>();
        body->node = &ball;
        controller = &s.add<PlayerController>();
        controller->node = &ball;
    });
    host.engine.loadSceneNow("Tilt");
    // The test never sets rb; the controller has to find the body that shares its node while the
    // scene loads.
    ASSERT_EQ(controller->rb, &body->body);

    struct Case {
        Vec3 tilt;
        float fx, fz;
    };
    const float dt = host.engine.time().fixedDeltaTime;
    // The expected force is tilt times 10 times the fixed step: 0.5 sideways gives 5 * dt and -0.4
    // forward gives -4 * dt. The 0.3 on the y axis must add nothing.
    for (auto c : {Case{{0, 1, 0}, 0, 0}, Case{{0.5f, 0, 0}, 5 * dt, 0}, Case{{0, 0.3f, -0.4f}, 0, -4 * dt}}) {
        host.device.setAcceleration(c.tilt);
        // Called by hand instead of running frames, so the pending force is that of exactly one
        // update.
        controller->fixedUpdate();
        Vec3 f = body->body.pendingForce();
        EXPECT_FLOAT_EQ(f.x, c.fx);
        EXPECT_FLOAT_EQ(f.y, 0);
        EXPECT_FLOAT_EQ(f.z, c.fz);
        // The step uses up the pending force, so the next case starts from zero.
        body->body.step(dt);
    }
}

