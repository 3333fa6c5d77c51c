/*
 * Builds the menu screens' widgets as nodes under a given parent or the scene's root, and returns
 * references so that callers can adjust them further. The larger pieces are made from the smaller
 * ones: the connection popup is a general popup whose card is filled with texts and two pill
 * buttons. Pictures come from the engine's assets by name.
 */
#include "common/MenuKit.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"

namespace menu {

Image& background(Scene& scene)
{
    auto& bg = scene.ui().root().add<Image>("Background", scene.engine().assets().picture("splash/background"));
    bg.stretch = true;
    return bg;
}

// The text box is 1.3 times the font size high, so the default size of 84 gives a box of about
// 109.
Text& title(Scene&, Node& parent, const std::string& text, float y, float size)
{
    auto& t = parent.add<Text>("Title", text, size);
    t.size = {660, size * 1.3f};
    t.position = {0, y};
    t.style.bold = true;
    t.style.shadow = true;
    t.style.shadowColour = Color::rgb(0x24284e, 150);
    return t;
}

Button& pillButton(Scene& scene, Node& parent, const std::string& name, const std::string& caption,
                   const std::string& picture, Vec2 position, Vec2 size)
{
    auto& b = parent.add<Button>(name, scene.engine().assets().picture(picture));
    b.size = size;
    b.position = position;
    b.setSlice(60);
    b.label = caption;
    // The caption scales with the button's height: 120 gives a font size of about 43, and 110
    // about 40.
    b.labelStyle.size = size.y * 0.36f;
    b.labelStyle.bold = true;
    b.labelStyle.shadow = true;
    b.labelStyle.shadowColour = Color::rgb(0x000000, 70);
    return b;
}

Button& iconButton(Scene& scene, Node& parent, const std::string& name, const std::string& picture, Vec2 position,
                   float size, const std::string& caption)
{
    auto& b = parent.add<Button>(name, scene.engine().assets().picture(picture));
    b.size = {size, size};
    b.position = position;
    if (!caption.empty()) {
        auto& t = b.add<Text>(name + "Caption", caption, 22);
        // Hangs the caption from the middle of the button's bottom edge; its box is 40 wider than
        // the button, so a size of 112 leaves 152 for the words.
        t.anchor = {0.5f, 1};
        t.position = {0, 20};
        t.size = {size + 40, 30};
        t.style.bold = true;
        t.style.shadow = true;
    }
    return b;
}

Panel& popup(Scene& scene, const std::string& name, Vec2 cardSize, Node*& card)
{
    Assets& assets = scene.engine().assets();
    auto& p = scene.ui().root().add<Panel>(name, assets.picture("ui/white"));
    p.stretch = true;
    p.tint = Color::rgb(0x101430, 150);
    p.snap(false);
    auto& c = p.add<Image>(name + "Card", assets.picture("ui/panel"));
    c.size = cardSize;
    c.setSlice(48);
    // Callers put their content on the card, which is a child of the full-screen panel and not the
    // panel itself.
    card = &c;
    return p;
}

Panel& noConnectionPopup(Scene& scene, const std::string& name, std::function<void()> retry,
                         std::function<void()> playOffline)
{
    Node* card = nullptr;
    Panel& p = popup(scene, name, {600, 520}, card);
    auto& head = card->add<Text>("NoConnectionTitle", "No connection", 46);
    head.size = {540, 60};
    head.position = {0, -180};
    head.style.bold = true;
    head.style.colour = Color::rgb(0x24284e);
    auto& body = card->add<Text>("NoConnectionText",
                                 "This needs the internet. Check your connection and try again, or play "
                                 "against the computer.",
                                 30);
    body.size = {500, 150};
    body.position = {0, -60};
    body.style.wrap = true;
    body.style.colour = Color::rgb(0x4a5078);
    // The two buttons are 110 high and 120 apart, which leaves a gap of 10. Nothing here closes
    // the popup on a tap, so that is left to the handlers.
    pillButton(scene, *card, "Retry", "Retry", "menu/button_blue", {0, 80}, {400, 110}).onClick = std::move(retry);
    pillButton(scene, *card, "PlayOffline", "Play offline", "menu/button_green", {0, 200}, {400, 110}).onClick =
        std::move(playOffline);
    return p;
}

Image& avatar(Scene& scene, Node& parent, const std::string& name, Vec2 position, float size)
{
    Assets& assets = scene.engine().assets();
    auto& pic = parent.add<Image>(name, assets.picture("menu/avatar_default"));
    pic.size = {size, size};
    pic.position = position;
    pic.preserveAspect = true;
    // The ring is a child stretched over the picture, so it follows the avatar's place and size,
    // and a caller can change the returned image's picture without touching the ring.
    auto& ring = pic.add<Image>(name + "Ring", assets.picture("menu/avatar_ring"));
    ring.stretch = true;
    return pic;
}

}  // namespace menu
