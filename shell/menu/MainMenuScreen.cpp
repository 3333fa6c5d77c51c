/*
 * Builds the main menu's node tree in code and wires it to the components that run it. ZQ_MainMenu
 * and MainMenu are made first, because the click handlers hold references to them; each part of
 * the screen is then created and its address stored in the component that needs it. Presses go
 * from a button through its lambda to a ZQ_MainMenu method. The help panel comes out visible, and
 * ZQ_MainMenu::start hides it when the scene begins.
 */
#include "shell/menu/MainMenuScreen.h"

#include "common/Interstitial.h"
#include "platform/engine/Engine.h"
#include "common/SoundManager.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "shell/menu/Gui_Menu.h"
#include "common/MenuKit.h"
#include "shell/menu/ZQ_MainMenu.h"
#include "social/login/LoginPopup.h"
#include "social/login/MainMenu.h"

namespace {

// What a new player needs to know, in the words of the game.
const char* const kHelpText =
    "Take turns drawing one line between two neighbouring dots.\n\n"
    "Close the fourth side of a box and it is yours - and you draw again. A line that closes "
    "no box passes the turn.\n\n"
    "A plain box is worth +1. The three lightning boxes are power boxes worth +2. The bomb box "
    "costs you 1 point.\n\n"
    "Each turn has a time bar: let it run out and you lose the match.\n\n"
    "When all 25 boxes are taken, the higher score wins. A tie counts as a loss, so go for "
    "that last box!";

// Returns the panel still active and leaves it to the caller to store it in mHelp, the pointer
// through which ZQ_MainMenu shows and hides it. The handlers keep a reference to menuLogic, so
// that component must live as long as the panel.
Node& helpPanel(Scene& scene, ZQ_MainMenu& menuLogic)
{
    Assets& assets = scene.engine().assets();
    auto& help = scene.ui().root().add<Image>("HelpPanel", assets.picture("ui/white"));
    help.stretch = true;
    help.tint = Color::rgb(0x101430, 170);
    help.raycastTarget = true;
    help.setPopup(true);
    // The back key and the "Got it" button share backClick, so both ways out behave alike.
    help.onBack = [&menuLogic] { menuLogic.backClick(); };
    auto& card = help.add<Image>("HelpCard", assets.picture("ui/panel"));
    card.size = {640, 1000};
    card.setSlice(48);
    auto& head = card.add<Text>("HelpTitle", "How to play", 52);
    head.size = {560, 70};
    head.position = {0, -420};
    head.style.bold = true;
    head.style.colour = Color::rgb(0x24284e);
    auto& body = card.add<Text>("HelpText", kHelpText, 30);
    body.size = {560, 700};
    body.position = {0, 10};
    body.style.wrap = true;
    body.style.align = TextAlign::Left;
    body.style.colour = Color::rgb(0x3a4068);
    menu::pillButton(scene, card, "HelpBack", "Got it", "menu/button_green", {0, 410}, {360, 110}).onClick =
        [&menuLogic] { menuLogic.backClick(); };
    return help;
}

}  // namespace

// The references passed in are kept by the components and handlers made here, so they must outlive
// the scene.
void buildMainMenu(Scene& scene, Constant& constant, Tavo_Array_Multiplayer& online, SoundManager& sound,
                   FacebookAndPlayFabManager& social)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    menu::background(scene);

    auto& logic = scene.add<ZQ_MainMenu>(constant, online, sound, social);
    auto& login = scene.add<MainMenu>(social);
    // The menu needs the login component for a guest who presses Share or Leaderboard; without
    // this link those presses only click.
    logic.fbMenu = &login;
    addLoginPopup(scene, login);

    // Holds the controls that belong to the menu itself. The help panel, the interstitial's node
    // and the popups are made outside it.
    auto& canvas = root.add<Node>("Controls");
    canvas.stretch = true;

    // The player's badge: picture and name.
    auto& badge = canvas.add<Node>("PlayerBadge");
    // Anchor and pivot both sit in the top left corner, so the position is a plain margin: 28 from
    // the left, 36 from the top.
    badge.anchor = {0, 0};
    badge.pivot = {0, 0};
    badge.position = {28, 36};
    badge.size = {420, 120};
    auto& pic = menu::avatar(scene, badge, "ProfilePicture", {-150, 0}, 110);
    auto& name = badge.add<Text>("PlayerName", "", 36);
    name.size = {280, 60};
    name.position = {70, 0};
    name.style.align = TextAlign::Left;
    name.style.bold = true;
    name.style.shadow = true;
    logic.profile_bg = &pic;
    logic.fbId = &name;

    // The sound switch: one control, two icons.
    auto& soundBt = canvas.add<Button>("Sound");
    soundBt.anchor = {1, 0};
    soundBt.position = {-84, 92};
    soundBt.size = {112, 112};
    // Both icons fill the same button and start out active; ZQ_MainMenu::showSound then keeps
    // exactly one of them visible.
    auto& on = soundBt.add<Image>("SoundOn", assets.picture("menu/icon_sound_on"));
    on.stretch = true;
    auto& off = soundBt.add<Image>("SoundOff", assets.picture("menu/icon_sound_off"));
    off.stretch = true;
    soundBt.onClick = [&logic] { logic.onClickSound(); };
    logic.mSoundOn = &on;
    logic.mSoundOff = &off;

    auto& gameName = canvas.add<Image>("GameName", assets.picture("splash/logo"));
    gameName.position = {0, -300};
    gameName.size = {440, 410};
    gameName.preserveAspect = true;

    auto& play = menu::pillButton(scene, canvas, "Play", "Play", "ui/button", {0, 40}, {460, 150});
    play.labelStyle.size = 64;
    play.onClick = [&logic] { logic.onClickPlay(); };

    auto& share = menu::pillButton(scene, canvas, "Share", "Share with friends", "menu/button_blue", {0, 200},
                                   {460, 104});
    share.labelStyle.size = 34;

    // A line between the logo and Play that says why a control could not do its work (a
    // login that failed, an address that is not set), instead of leaving it to the log.
    auto& message = canvas.add<Text>("MenuMessage", "", 28);
    // The line spans -82 to -42, which fits between the logo's lower edge at -95 and the top of
    // Play at -35. A taller line or a larger logo would make them overlap.
    message.size = {660, 40};
    message.position = {0, -62};
    message.style.bold = true;
    message.style.shadow = true;
    // The login and the menu write to the same line, so the later message replaces the earlier
    // one.
    login.mLoginMessage = &message;
    logic.mMessage = &message;
    share.onClick = [&logic] { logic.onClickShare(); };

    // The lower row of small controls, in two rows of three.
    auto& row = canvas.add<Node>("LowerControls");
    // Anchored to the bottom edge, so the row keeps its distance from it on screens of different
    // heights.
    row.anchor = {0.5f, 1};
    row.position = {0, -230};
    row.size = {660, 340};
    struct Entry {
        const char* name;
        const char* icon;
        const char* caption;
        void (ZQ_MainMenu::*action)();
    };
    // The order decides the place: the first four entries form the upper row. Recent has no method
    // of ZQ_MainMenu to call, so its action is null and its handler is set after the loop, found
    // by this name.
    const Entry entries[] = {
        {"Help", "menu/icon_help", "Help", &ZQ_MainMenu::onClickHelp},
        {"Recent", "review/icon_recent", "Recent", nullptr},
        {"HighScore", "menu/icon_highscore", "Leaderboard", &ZQ_MainMenu::onClickHighScore},
        {"Rate", "menu/icon_rate", "Rate us", &ZQ_MainMenu::onClickRate},
        {"More", "menu/icon_more", "More games", &ZQ_MainMenu::onClickMore},
        {"Privacy", "menu/icon_privacy", "Privacy", &ZQ_MainMenu::onClickPrivacy},
        {"Exit", "menu/icon_exit", "Exit", &ZQ_MainMenu::onClickExit},
    };
    // Four on the upper row, three on the lower.
    for (int i = 0; i < 7; ++i) {
        const Entry& e = entries[i];
        const bool upper = i < 4;
        // Buttons stand 160 apart and each row is centred: the upper one runs from -240 to 240,
        // the lower one from -160 to 160.
        Vec2 p{upper ? static_cast<float>(i * 160 - 240) : static_cast<float>((i - 4) * 160 - 160),
               upper ? -85.0f : 85.0f};
        // Copied for the lambda to capture by value: entries is a local array and is gone by the
        // time a button is pressed.
        auto action = e.action;
        Button& b = menu::iconButton(scene, row, e.name, e.icon, p, 112, e.caption);
        if (action) b.onClick = [&logic, action] { (logic.*action)(); };
    }
    // The last matches played here, each with its review.
    if (auto* recent = row.findAs<Button>("Recent"))
        recent->onClick = logic.guard([&logic, &sound] {
            sound.ClickSound();
            logic.engine().loadScene("RecentMatches");
        });

    logic.mHelp = &helpPanel(scene, logic);
    // One popup serves both components. Its two buttons go to the menu's Retry and PlayOffline.
    auto& popup = menu::noConnectionPopup(scene, "InternetPopup", [&logic] { logic.Retry(); },
                                          [&logic] { logic.PlayOffline(); });
    logic.mInternetPop = &popup;
    login.mInternetPopup = &popup;

    auto& ad = scene.add<Interstitial>();
    ad.node = &root.add<Node>("Interstitial");

    // The entry works on nodes that must already exist, so it is wired up last.
    auto& gui = scene.add<Gui_Menu>();
    gui.m_Canvas = &canvas;
    gui.m_playBt = &play;
    gui.m_DownBt = &row;
    gui.m_gameName = &gameName;
    gui.m_fbShare = &share;
}
