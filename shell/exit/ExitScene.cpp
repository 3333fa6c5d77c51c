/*
 * Builds the goodbye screen's nodes first and its two components after them, then ties both
 * together with pointers and click handlers. The loader fetches the promotion, the other component
 * moves the arrived picture onto the promotion button, and both write failures to the same message
 * line. A tap on the promotion goes to the loader, which holds the target address; the rate, quit
 * and back buttons go to the other component.
 */
#include "shell/exit/ExitScene.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/exit/AddScript.h"
#include "shell/exit/ReadTextExit.h"

namespace {

// The screen's settings: its pictures, colours and where everything sits (from the centre).
constexpr Color kInk = Color::rgb(0x24284e);
constexpr Color kHint = Color::rgb(0x6a7096);
constexpr Vec2 kTitleAt{0, -500};
constexpr Vec2 kSubtitleAt{0, -420};
// y grows downwards and positions are centres: the card spans -60 ± 300, that is -360 to 240, so
// the header at -318 and the hint at 202 fall inside it.
constexpr Vec2 kCardAt{0, -60};
constexpr Vec2 kCardSize{640, 600};
constexpr Vec2 kCardHeaderAt{0, -318};
constexpr Vec2 kPromotionAt{0, -50};
constexpr Vec2 kPromotionSize{580, 435};
constexpr Vec2 kHintAt{0, 202};
constexpr Vec2 kRateAt{0, 360};
// Text of size 26 gets a box 39 high, so the message covers about 248 to 288, between the card's
// bottom edge at 240 and the rate button's top at 360 - 65 = 295. Larger text or a moved neighbour
// would make them overlap.
constexpr Vec2 kMessageAt{0, 268};
constexpr Vec2 kRateSize{440, 130};
// With buttons 300 wide, quit ends at -15 and back begins at 15, a gap of 30.
constexpr Vec2 kQuitAt{-165, 520};
constexpr Vec2 kBackAt{165, 520};
constexpr Vec2 kSmallButtonSize{300, 116};

Button& addButton(Node& root, Assets& assets, const char* name, const char* label, const char* art, Vec2 at,
                  Vec2 size, float fontSize)
{
    auto& b = root.add<Button>(name, assets.picture(art));
    // An art name passed here needs a second picture with this suffix: "ui/button" goes with
    // "ui/button_pressed".
    b.pressedPicture = assets.picture(std::string(art) + "_pressed");
    b.position = at;
    b.size = size;
    b.label = label;
    b.labelStyle.size = fontSize;
    b.labelStyle.bold = true;
    b.labelStyle.shadow = true;
    b.labelStyle.shadowColour = Color{0, 0, 0, 90};
    return b;
}

Text& addText(Node& root, const char* name, const char* text, float fontSize, Vec2 at, Color colour, bool bold)
{
    auto& t = root.add<Text>(name, text, fontSize);
    t.size = {660, fontSize * 1.5f};
    t.position = at;
    t.style.colour = colour;
    t.style.bold = bold;
    return t;
}

}  // namespace

void buildExitScene(Scene& scene, const Constant& constant)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();

    auto& bg = root.add<Image>("Background", assets.picture("exit/background"));
    bg.stretch = true;

    auto& title = addText(root, "Title", "See you soon!", 76, kTitleAt, Color{255, 255, 255, 255}, true);
    title.style.shadow = true;
    auto& subtitle =
        addText(root, "Subtitle", "Thanks for playing Dots & Boxes", 34, kSubtitleAt, Color{255, 255, 255, 235}, false);
    subtitle.style.shadow = true;

    auto& card = root.add<Image>("PromotionCard", assets.picture("exit/card"));
    card.position = kCardAt;
    card.size = kCardSize;
    addText(root, "PromotionHeader", "MORE GAMES FOR YOU", 30, kCardHeaderAt, kInk, true);

    // The promotion picture is the control itself; it keeps this default until one arrives.
    auto& promotion = root.add<Button>("Promotion", assets.picture("exit/promotion_default"));
    promotion.position = kPromotionAt;
    promotion.size = kPromotionSize;
    promotion.preserveAspect = true;
    addText(root, "PromotionHint", "Tap the picture to take a look", 26, kHintAt, kHint, false);
    // Says when a control could not open its page, over the space between the controls.
    auto& message = addText(root, "ExitMessage", "", 26, kMessageAt, Color{255, 255, 255, 255}, true);
    message.style.shadow = true;

    auto& rate = addButton(root, assets, "RateUs", "Rate us", "ui/button", kRateAt, kRateSize, 44);
    auto& quit = addButton(root, assets, "Quit", "Quit", "exit/button_quit", kQuitAt, kSmallButtonSize, 40);
    auto& back = addButton(root, assets, "Back", "Back", "exit/button_back", kBackAt, kSmallButtonSize, 40);

    auto& loader = scene.add<ReadTextExit>(constant);
    auto& screen = scene.add<AddScript>();
    screen.mLoadExit = &loader;
    // The button itself serves as the image, so a fetched picture replaces the default while the
    // click handler stays.
    screen.mImg = &promotion;
    screen.mMessage = &message;
    loader.mMessage = &message;

    // These handlers keep references to the two components, so they may run only while the
    // components live.
    promotion.onClick = [&loader] { loader.OnExitClick(); };
    rate.onClick = [&screen] { screen.RateUs(); };
    quit.onClick = [&screen] { screen.ExitMe(); };
    back.onClick = [&screen] { screen.BackMe(); };
}
