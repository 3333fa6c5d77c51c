#include <gtest/gtest.h>

#include <string>

#include "common/SettingKeys.h"
#include "support/HeadlessHost.h"

namespace {

// Opens a screen and lets it settle: entry animations and effects have had their time.
void settle(HeadlessHost& host, const std::string& screen, double seconds)
{
    ASSERT_TRUE(host.engine.loadSceneNow(screen));
    host.seconds(seconds);
    ASSERT_EQ(host.sceneName(), screen);
}

}  // namespace

// A screen where nothing moves runs no frames: the engine says a window may sleep until
// input comes (the engine's frame accounting, not the clock).
TEST(StillScreens, ScreensWithNothingMovingAreQuiet)
{
    struct Case {
        const char* screen;
        int version;      // the "Version" the result screen reads: 2 offline
        int yourScore;    // offline scores for the result screen
        int oppScore;
    };
    const Case cases[] = {
        {"MainMenu", 0, 0, 0},
        {"LoginScene", 0, 0, 0},
        {"ExitScene", 0, 0, 0},
        {"PrivacyPolicy", 0, 0, 0},
        {"GameSelection", 0, 0, 0},
        {"GameOver", 2, 3, 10},   // a loss: no confetti
        {"GameOver", 2, 14, 11},  // a win: confetti for a few seconds, then still
    };
    for (const Case& c : cases) {
        HeadlessHost host(3);
        host.settings.setInt(SettingKeys::Version, c.version);
        host.settings.setInt(SettingKeys::LeaveRoom, 0);
        host.world.records.offline.score1 = c.yourScore;
        host.world.records.offline.score2 = c.oppScore;
        settle(host, c.screen, 6);
        EXPECT_TRUE(host.engine.quiet().quiet) << c.screen << " " << c.yourScore << ": "
                                               << host.engine.scene().whatNeedsFrames();
    }
}

// The pause screen stops the match: once its panel is open nothing runs until input.
TEST(StillScreens, ThePauseScreenRunsNoFrames)
{
    HeadlessHost host(4);
    host.settings.setInt(SettingKeys::Multi, 2);
    settle(host, "SampleScene", 3);
    EXPECT_FALSE(host.engine.quiet().quiet) << "a running turn timer moves";
    std::string why;
    ASSERT_TRUE(host.tap("Pause", &why)) << why;
    host.seconds(1);
    EXPECT_TRUE(host.engine.quiet().quiet) << host.engine.scene().whatNeedsFrames();
    ASSERT_TRUE(host.tap("Resume", &why)) << why;
    host.frames(2);
    EXPECT_FALSE(host.engine.quiet().quiet) << "the match runs again";
}

// A win's confetti plays for a few seconds, fades and stops; the screen is still after it.
TEST(StillScreens, TheConfettiPlaysAFewSecondsThenStops)
{
    HeadlessHost host(3);
    host.settings.setInt(SettingKeys::Version, 2);
    host.world.records.offline.score1 = 14;
    host.world.records.offline.score2 = 11;
    ASSERT_TRUE(host.engine.loadSceneNow("GameOver"));
    host.seconds(1);
    Node* confetti = host.find("Celebration");
    ASSERT_TRUE(confetti->activeInHierarchy());
    EXPECT_GT(confetti->alpha, 0.9f);
    EXPECT_FALSE(host.engine.quiet().quiet) << "the confetti plays";
    host.seconds(3.2);
    EXPECT_LT(confetti->alpha, 1.f) << "it fades out at the end";
    host.seconds(0.5);
    EXPECT_EQ(confetti->alpha, 0.f);
    host.frames(2);
    EXPECT_TRUE(host.engine.quiet().quiet) << host.engine.scene().whatNeedsFrames();
}
