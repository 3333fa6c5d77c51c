#include "matchmaking/common/MatchmakingKit.h"

#include "common/MenuKit.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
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
    b.position = {84, 96};
    return b;
}

Text& heading(Scene& scene, const std::string& text)
{
    return menu::title(scene, scene.ui().root(), text, -470, 60);
}

}  // namespace matchmakingKit
