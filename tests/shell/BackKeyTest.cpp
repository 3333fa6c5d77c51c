#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/FacebookAndPlayFabManager.h"
#include "common/SettingKeys.h"
#include "platform/ui/Panel.h"
#include "support/HeadlessHost.h"

namespace {

// One press of the back key (Escape on the desktop): down for a frame, then up.
void pressBack(HeadlessHost& host, int heldFrames = 1)
{
    host.device.setBackKeyHeld(true);
    host.frames(heldFrames);
    host.device.setBackKeyHeld(false);
    host.frames(2);
}

bool panelOpen(HeadlessHost& host, const std::string& name)
{
    auto* p = host.findAs<Panel>(name);
    return p && p->active() && p->getBool("open");
}

}  // namespace

// The back key acts as a phone's: it closes the top popup first; otherwise it leaves the
// screen the way a player expects.
TEST(BackKey, ClosesAPopupOrLeavesTheScreen)
{
    struct Case {
        const char* what;
        const char* screen;
        std::function<void(HeadlessHost&)> before;
        const char* after;  // the screen after the press
        std::function<bool(HeadlessHost&)> check;
    };
    const Case cases[] = {
        {"main menu: the exit screen", "MainMenu", nullptr, "ExitScene", nullptr},
        {"exit screen: back to the menu", "ExitScene", nullptr, "MainMenu", nullptr},
        {"result screen: to the menu, the boards cleared", "GameOver",
         [](HeadlessHost& h) { h.world.records.offline.score1 = 7; }, "MainMenu",
         [](HeadlessHost& h) { return h.world.records.offline.score1 == 0; }},
        {"mode selection: back to the menu", "GameSelection", nullptr, "MainMenu", nullptr},
        {"privacy page: back to the menu", "PrivacyPolicy", nullptr, "MainMenu", nullptr},
        {"main menu: the help popup closes", "MainMenu",
         [](HeadlessHost& h) { ASSERT_TRUE(h.tap("Help")); }, "MainMenu",
         [](HeadlessHost& h) { return !h.find("HelpPanel")->active(); }},
        {"main menu: the no-connection popup closes", "MainMenu",
         [](HeadlessHost& h) { h.findAs<Panel>("InternetPopup")->setBool("open", true); }, "MainMenu",
         [](HeadlessHost& h) { return !panelOpen(h, "InternetPopup"); }},
        // The press goes to the popup, not to the exit screen; that it cancels a real login
        // is tested against tavo-backend (SocialScreens).
        {"main menu: the login popup takes the key", "MainMenu",
         [](HeadlessHost&) { FacebookAndPlayFabManager::Instance().IsWaitingForLoginApproval = true; }, "MainMenu",
         nullptr},
        {"mode selection: the no-connection popup closes", "GameSelection",
         [](HeadlessHost& h) { h.findAs<Panel>("InternetPopup")->setBool("open", true); }, "GameSelection",
         [](HeadlessHost& h) { return !panelOpen(h, "InternetPopup"); }},
        {"match: the pause screen opens", "SampleScene", nullptr, "SampleScene",
         [](HeadlessHost& h) { return panelOpen(h, "PauseScreen") && h.engine.time().timeScale == 0; }},
        {"match: the pause screen resumes", "SampleScene", [](HeadlessHost& h) { ASSERT_TRUE(h.tap("Pause")); },
         "SampleScene",
         [](HeadlessHost& h) { return !panelOpen(h, "PauseScreen") && h.engine.time().timeScale == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessHost host(5);
        host.settings.setInt(SettingKeys::Multi, 2);
        host.settings.setInt(SettingKeys::Version, 2);
        ASSERT_TRUE(host.engine.loadSceneNow(c.screen));
        host.seconds(2.5);
        if (c.before) c.before(host);
        host.seconds(0.5);
        ASSERT_EQ(host.sceneName(), c.screen);
        pressBack(host);
        EXPECT_EQ(host.sceneName(), c.after);
        if (c.check) {
            EXPECT_TRUE(c.check(host));
        }
    }
}

// A key held down is one press: the main menu's press does not carry on through the exit
// screen back to the menu, and a press that closed a popup does not also leave the screen.
TEST(BackKey, AHeldKeyIsOnePress)
{
    HeadlessHost host(5);
    ASSERT_TRUE(host.engine.loadSceneNow("MainMenu"));
    host.seconds(2.5);
    pressBack(host, 30);
    EXPECT_EQ(host.sceneName(), "ExitScene");

    ASSERT_TRUE(host.engine.loadSceneNow("GameSelection"));
    host.seconds(2.5);
    host.findAs<Panel>("InternetPopup")->setBool("open", true);
    host.seconds(0.5);
    pressBack(host, 30);
    EXPECT_EQ(host.sceneName(), "GameSelection") << "the held press was spent on the popup";
    EXPECT_FALSE(panelOpen(host, "InternetPopup"));
    pressBack(host);
    EXPECT_EQ(host.sceneName(), "MainMenu");
}
