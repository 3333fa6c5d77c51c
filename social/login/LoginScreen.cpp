/*
 * Builds the login screen and connects its components: LoginHandler for guests, MainMenu for the
 * social login and Gui_Login for the entry animation. The buttons call the first two through
 * references, and the nodes that the components change later are handed over as pointers once they
 * exist. The loading indicator and the log-out button start hidden; MainMenu decides when they
 * show.
 */
#include "social/login/LoginScreen.h"

#include "common/Interstitial.h"
#include "platform/engine/Engine.h"
#include "common/SoundManager.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Effect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "social/login/Gui_Login.h"
#include "common/MenuKit.h"
#include "social/login/LoginHandler.h"
#include "social/login/LoginPopup.h"
#include "social/login/MainMenu.h"

void buildLoginScene(Scene& scene, FacebookAndPlayFabManager& social)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    menu::background(scene);

    // Groups the controls in one node for Gui_Login; the loading indicator and the Interstitial
    // node hang directly under the root, outside this group.
    auto& canvas = root.add<Node>("Controls");
    canvas.stretch = true;

    auto& gameName = canvas.add<Image>("GameName", assets.picture("splash/logo"));
    gameName.position = {0, -300};
    gameName.size = {480, 448};
    gameName.preserveAspect = true;

    auto& welcome = canvas.add<Text>("Welcome", "Log in to play with friends and climb the leaderboard", 30);
    welcome.size = {560, 90};
    welcome.position = {0, 40};
    welcome.style.wrap = true;
    welcome.style.shadow = true;

    auto& handler = scene.add<LoginHandler>(social);
    auto& login = scene.add<MainMenu>(social);

    auto& fb = menu::pillButton(scene, canvas, "FacebookLogin", "Log in with Facebook", "menu/button_blue", {0, 200},
                                {560, 124});
    // The longest caption of the screen keeps clear of the pill's rounded ends.
    fb.labelStyle.size = 36;
    fb.onClick = [&login] { login.LoginWithFacebook(); };
    auto& guest = menu::pillButton(scene, canvas, "Guest", "Play as guest", "menu/button_green", {0, 350},
                                   {560, 124});
    guest.onClick = [&handler] { handler.ClickPlayAsGuest(); };

    auto& loading = root.add<Node>("Loading");
    loading.size = {400, 160};
    loading.position = {0, 500};
    auto& spin = loading.add<Effect>("Spinner", assets.sheet("menu/spinner", 12, 1), 16, true);
    spin.size = {72, 72};
    spin.position = {0, -30};
    auto& loadingText = loading.add<Text>("LoadingText", "Logging in...", 30);
    loadingText.size = {400, 40};
    loadingText.position = {0, 40};
    loadingText.style.shadow = true;
    // MainMenu::start shows it again when an automatic login is due.
    loading.setActive(false);

    auto& popup = menu::noConnectionPopup(scene, "InternetPopup", [&login] { login.Retry(); },
                                          [&login] { login.PlayOffline(); });

    auto& ad = scene.add<Interstitial>();
    // MainMenu::start looks the node up by this name and accepts the component only if its node is
    // the same one, so renaming it or leaving node unset would leave MainMenu without an
    // interstitial.
    ad.node = &root.add<Node>("Interstitial");

    auto& message = canvas.add<Text>("LoginMessage", "", 28);
    message.size = {560, 40};
    // The guest button ends at 350 + 62 = 412 and this line begins at 440 - 20 = 420, so the two
    // do not touch.
    message.position = {0, 440};
    message.style.shadow = true;

    auto& logout = menu::pillButton(scene, canvas, "Logout", "Log out", "menu/button_green", {0, 540}, {320, 90});
    logout.onClick = [&login] { login.Logout(); };

    login.mLoadingObj = &loading;
    login.mInternetPopup = &popup;
    login.mLoginMessage = &message;
    login.mLogoutButton = &logout;
    logout.setActive(false);
    addLoginPopup(scene, login);

    auto& gui = scene.add<Gui_Login>();
    gui.m_Canvas = &canvas;
    gui.m_Guestlogin = &guest;
    gui.m_fblogin = &fb;
    gui.m_gameName = &gameName;
}
