#pragma once
#include <functional>
#include <string>

#include "platform/ui/Geometry.h"

class Scene;
class Node;
class Button;
class Image;
class Panel;
class Text;

// Building blocks shared by the menu screens, so they look like one game.
namespace menu {

// The sky background filling the screen.
Image& background(Scene& scene);
// The game's title, as on the splash screen.
Text& title(Scene& scene, Node& parent, const std::string& text, float y, float size = 84);
// A wide pill button with a caption; picture is one of "menu/button_blue", "ui/button", ...
Button& pillButton(Scene& scene, Node& parent, const std::string& name, const std::string& caption,
                   const std::string& picture, Vec2 position, Vec2 size = {440, 120});
// A round icon button ("menu/icon_help" ...), with an optional small caption under it.
Button& iconButton(Scene& scene, Node& parent, const std::string& name, const std::string& picture, Vec2 position,
                   float size = 112, const std::string& caption = {});
// A dimmed full-screen popup with a card; closed at start, opened through "open".
Panel& popup(Scene& scene, const std::string& name, Vec2 cardSize, Node*& card);
// The popup that tells the player there is no connection, with Retry and PlayOffline.
Panel& noConnectionPopup(Scene& scene, const std::string& name, std::function<void()> retry,
                         std::function<void()> playOffline);
// The player's round picture with its ring.
Image& avatar(Scene& scene, Node& parent, const std::string& name, Vec2 position, float size);

}  // namespace menu
