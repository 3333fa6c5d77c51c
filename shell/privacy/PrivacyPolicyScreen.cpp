/*
 * Lays out the privacy page: a card with a scrolling text, and below it the buttons that
 * PrivacyPolicy answers. The sections are stacked from top to bottom by a running offset, using an
 * estimated height for each paragraph, and the final offset becomes the height of the scrolled
 * content.
 */
#include "shell/privacy/PrivacyPolicyScreen.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "common/SoundManager.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "common/MenuKit.h"
#include "shell/privacy/PrivacyPolicy.h"

namespace {

// Each entry is a heading and its paragraph, shown in this order. The text describes what the game
// stores and sends, so a change there needs a change here.
const char* const kSections[][2] = {
    {"What stays on your device",
     "The game keeps a small settings file on your device: whether sound is on, your best winning score, "
     "the way of playing you chose last, whether you have logged in before, and the nickname you typed for "
     "the room list. It also writes a log of what it did, for fixing problems. Neither leaves your device, "
     "and uninstalling the game removes both."},
    {"Playing online",
     "When you play online, the game connects to our room service. The other players in your room see your "
     "nickname (a guest name such as G1234, or your Facebook name when you are logged in). During a match "
     "the two phones exchange the lines drawn, the boxes, the scores, the turn timer and the quick-chat "
     "pictures, and, when you are logged in, your Facebook user id so the other player can see your "
     "picture. The room service keeps none of this after the room closes."},
    {"Logging in with Facebook",
     "Logging in is optional; guests play without it. If you log in, Facebook tells the game your name, "
     "your picture and your user id. The game hands your login to our game back-end, which stores your "
     "user id as your display name and your best score, to show the friends and global leaderboards. "
     "Your Facebook password never reaches the game. Log out at any time with the Log out button below "
     "this text."},
    {"Web and adverts",
     "The exit screen downloads a promotion picture from our web server. Adverts are shown by an "
     "advertising network, which may use your device's advertising identifier as its own policy says."},
    {"Questions",
     "Write to us through the game's store page and we will answer. If this policy changes, the new text "
     "comes with an update of the game."},
};

// A paragraph's height when wrapped to width, close enough to size the scrolling list.
float estimateHeight(const std::string& text, float width, float fontSize)
{
    // Takes a character as 0.55 of the font size wide. At width 560 and size 28 that is about 36
    // characters a line, so 300 characters need 9 lines and a height of 302.4. The lower bound of
    // one keeps a very narrow width from dividing by almost nothing.
    float perLine = std::max(1.f, width / (fontSize * 0.55f));
    float lines = std::ceil(static_cast<float>(text.size()) / perLine);
    return lines * fontSize * 1.2f;
}

}  // namespace

void buildPrivacyPolicy(Scene& scene, SoundManager& sound, FacebookAndPlayFabManager& social)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    menu::background(scene);
    auto& logic = scene.add<PrivacyPolicy>(sound, social);

    menu::title(scene, root, "Privacy", -540, 64);

    auto& card = root.add<Image>("PolicyCard", assets.picture("ui/panel"));
    card.size = {660, 900};
    card.position = {0, -20};
    card.setSlice(48);
    auto& view = card.add<ScrollView>("PolicyView", Vec2{600, 850});
    view.scrollbarColour = Color::rgb(0x24284e, 90);

    Node& content = view.content();
    // The top edge of the next item, measured downwards from the top of the content; the top
    // anchors and pivots below depend on that.
    float y = 10;
    const float width = 560;
    for (auto& section : kSections) {
        auto& head = content.add<Text>("PolicyHeading", section[0], 36);
        head.anchor = {0.5f, 0};
        head.pivot = {0.5f, 0};
        head.position = {0, y};
        head.size = {width, 48};
        head.style.bold = true;
        head.style.align = TextAlign::Left;
        head.style.colour = Color::rgb(0x24284e);
        // The heading's 48 plus a gap of 8.
        y += 56;
        float h = estimateHeight(section[1], width, 28);
        auto& body = content.add<Text>("PolicyText", section[1], 28);
        body.anchor = {0.5f, 0};
        body.pivot = {0.5f, 0};
        body.position = {0, y};
        body.size = {width, h};
        body.style.wrap = true;
        body.style.align = TextAlign::Left;
        body.style.colour = Color::rgb(0x4a5078);
        // With a paragraph 302.4 high, the first heading is at 10, its text at 66 and the next
        // heading at 398.4.
        y += h + 30;
    }
    // The height must cover all the sections, or the end of the policy could not be scrolled into
    // view.
    content.size = {600, y};

    auto& back = menu::pillButton(scene, root, "PrivacyBack", "Back", "menu/button_green", {0, 530}, {360, 110});
    back.onClick = [&logic] { logic.OnClickBack(); };
    logic.mBack = &back;
    auto& logout = menu::pillButton(scene, root, "Logout", "Log out", "menu/button_blue", {190, 530}, {340, 110});
    logout.onClick = [&logic] { logic.Logout(); };
    logic.mLogout = &logout;
    // Hidden, with Back in the centre, is the logged-out layout. PrivacyPolicy::update moves Back
    // only when this button's state changes, so the two must start out matching; for a logged-in
    // player its first run shows the button and shifts Back to -190.
    logout.setActive(false);
}
