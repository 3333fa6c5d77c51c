/*
 * Builds the shared widgets of the matchmaking screens by adding a node to a parent, setting its
 * look and handing back a reference, so that the caller can adjust it or attach a callback.
 * Pictures come from the engine's assets, while the back button and heading come from the menu kit
 * and hang on the scene's UI root. The overlay is composed from the card function here.
 */
#include "matchmaking/common/MatchmakingKit.h"

#include "common/MenuKit.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace matchmakingKit {

Image& card(Scene& scene, Node& parent, const std::string& name, Vec2 position, Vec2 size)
{
    auto& c = parent.add<Image>(name, scene.engine().assets().picture("ui/panel"));
    c.size = size;
    c.position = position;
    c.setSlice(48);
    return c;
}

// Bold also picks the darker of the two text colours, so a caller wanting another one sets it
// afterwards.
Text& cardText(Node& card, const std::string& name, const std::string& text, float size, Vec2 position, Vec2 box,
               bool bold)
{
    auto& t = card.add<Text>(name, text, size);
    t.size = box;
    t.position = position;
    t.style.bold = bold;
    t.style.wrap = true;
    t.style.colour = bold ? Color::rgb(0x24284e) : Color::rgb(0x4a5078);
    return t;
}

Button& backButton(Scene& scene)
{
    Button& b = menu::iconButton(scene, scene.ui().root(), "Back", "menu/icon_back", {0, 0}, 96);
    b.anchor = {0, 0};
    // Counted from the top left corner once the anchor is set, replacing the {0, 0} passed above.
    b.position = {84, 96};
    return b;
}

Text& heading(Scene& scene, const std::string& text)
{
    return menu::title(scene, scene.ui().root(), text, -470, 60);
}

InputField& field(Scene& scene, Node& parent, const std::string& name, const std::string& placeholder,
                  Vec2 position, Vec2 size, float textSize)
{
    auto& f = parent.add<InputField>(name, scene.engine().assets().picture("menu/card"));
    f.size = size;
    f.position = position;
    f.setSlice(40);
    f.tint = Color::rgb(0xdfe6ff);
    f.placeholder = placeholder;
    f.textStyle.size = textSize;
    f.textStyle.bold = true;
    f.textStyle.colour = Color::rgb(0x24284e);
    return f;
}

Image& overlay(Scene& scene, const std::string& name, Vec2 cardSize, Image*& cardOut)
{
    Assets& assets = scene.engine().assets();
    auto& dim = scene.ui().root().add<Image>(name, assets.picture("ui/white"));
    dim.stretch = true;
    dim.tint = Color::rgb(0x101430, 160);
    dim.raycastTarget = true;
    dim.setPopup(true);
    // The card is a child of the dimmed layer, so showing or hiding the layer takes the card
    // along.
    cardOut = &card(scene, dim, name + "Card", {0, 0}, cardSize);
    dim.setActive(false);
    return dim;
}

}  // namespace matchmakingKit
