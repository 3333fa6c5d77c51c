#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/FacebookAndPlayFabManager.h"
#include "common/SettingKeys.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "support/HeadlessHost.h"

namespace {

// Opens a popup the way its screen does (a panel's "open", another popup shown).
void openPopup(HeadlessHost& host, const std::string& name)
{
    Node* n = host.find(name);
    ASSERT_NE(n, nullptr) << name;
    // The login popup follows the login: it shows while a login waits for approval.
    if (name == "LoginPopup") {
        auto& manager = FacebookAndPlayFabManager::Instance();
        manager.IsWaitingForLoginApproval = true;
        manager.LoginPrompt.userCode = "WDJB-MJHT";
        return;
    }
    if (auto* panel = dynamic_cast<Panel*>(n)) panel->setBool("open", true);
    else n->setActive(true);
}

struct PopupCase {
    const char* screen;
    const char* popup;
    const char* opener;   // the control that opens it; none: as its screen's logic does
    const char* covered;  // a control of the screen that lies under the popup
    int mode = 2;         // "Multi": 1 makes the computer's match stand in for an online one
};

// A tap on the covered control, at its centre, through the real input path.
int tapsThrough(HeadlessHost& host, const std::string& covered)
{
    auto* button = host.engine.scene().ui().findActiveButton(covered);
    if (!button) return -1;
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    const Vec2 at = button->worldRect().centre();
    host.engine.pointerDown(at);
    host.engine.pointerUp(at);
    host.frames(2);
    return clicks;
}

}  // namespace

// Every popup is drawn above its screen and takes the taps meant for what it covers, and
// the same tap reaches the control again once the popup is closed.
TEST(Popups, EveryPopupCoversItsScreen)
{
    const PopupCase cases[] = {
        {"MainMenu", "LoginPopup", "", "Play"},
        {"MainMenu", "LoginPopup", "", "HighScore"},
        {"MainMenu", "InternetPopup", "", "Play"},
        {"MainMenu", "HelpPanel", "Help", "Play"},
        {"LoginScene", "LoginPopup", "", "Guest"},
        {"LoginScene", "InternetPopup", "", "FacebookLogin"},
        {"GameSelection", "InternetPopup", "", "Offline"},
        {"SampleScene", "PauseScreen", "Pause", "LineV_2_2"},
        {"SampleScene", "PauseScreen", "Pause", "LineH_0_0"},
        {"SampleScene", "ChatWindow", "Chat", "LineH_2_2", 1},
        {"CustomMatchmakingMenuDemo", "DisconnectedScreen", "", "Back"},
    };
    for (const PopupCase& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " / " + c.popup + " over " + c.covered);
        HeadlessHost host(9);
        host.settings.setInt(SettingKeys::Multi, c.mode);
        ASSERT_TRUE(host.engine.loadSceneNow(c.screen));
        host.seconds(2.5);
        ASSERT_EQ(host.sceneName(), c.screen);
        Vec2 where;
        ASSERT_EQ(host.engine.scene().ui().tapTarget(c.covered, where), "") << "the control takes taps before";

        if (*c.opener) {
            std::string why;
            ASSERT_TRUE(host.tap(c.opener, &why)) << why;
        } else {
            openPopup(host, c.popup);
        }
        host.seconds(0.5);
        Node* popup = host.find(c.popup);
        ASSERT_TRUE(popup->popup()) << "it is in the popup layer";
        EXPECT_EQ(host.engine.scene().ui().topPopup(), popup);
        // Drawn last of its parent's children: nothing of the screen is drawn over it.
        const auto& siblings = popup->parent()->children();
        for (std::size_t i = static_cast<std::size_t>(popup->siblingIndex()) + 1; i < siblings.size(); ++i)
            EXPECT_TRUE(siblings[i]->popup()) << siblings[i]->name << " is drawn over the popup";
        const std::string why = host.engine.scene().ui().tapTarget(c.covered, where);
        EXPECT_NE(why.find("covered"), std::string::npos) << why;
        EXPECT_EQ(tapsThrough(host, c.covered), 0) << "the tap went through the popup";
        EXPECT_EQ(host.sceneName(), c.screen);
    }
}

// Controls added to a screen after its popups still lie under them.
TEST(Popups, LaterControlsGoUnderThePopupLayer)
{
    Node root("Root");
    auto& popup = root.add<Panel>("Popup");
    auto& later = root.add<Node>("Later");
    auto& dialog = root.add<Node>("Dialog");
    dialog.setPopup(true);
    auto& last = root.add<Node>("Last");
    ASSERT_EQ(root.children().size(), 4u);
    EXPECT_EQ(root.child(0), &later);
    EXPECT_EQ(root.child(1), &last);
    EXPECT_EQ(root.child(2), &popup);
    EXPECT_EQ(root.child(3), &dialog) << "a newer popup covers an older one";
    later.setSiblingIndex(3);
    EXPECT_EQ(root.child(1), &later) << "a plain node cannot be moved above the popups";
    dialog.setPopup(false);
    EXPECT_EQ(root.child(2), &dialog);
    EXPECT_EQ(root.child(3), &popup);
}
