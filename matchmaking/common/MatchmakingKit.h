#pragma once
#include <string>

#include "platform/ui/Geometry.h"

class Scene;
class Node;
class Text;
class Image;
class Button;

// Building blocks of the matchmaking screens, on top of the menus' own, so that finding an
// opponent looks like the rest of the game.
namespace matchmakingKit {

// The white rounded card the screens put their content on.
Image& card(Scene& scene, Node& parent, const std::string& name, Vec2 position, Vec2 size);
// A line of dark text on a card.
Text& cardText(Node& card, const std::string& name, const std::string& text, float size, Vec2 position,
               Vec2 box, bool bold = false);
// The round back control at the top left.
Button& backButton(Scene& scene);
// The screen's heading under the back control.
Text& heading(Scene& scene, const std::string& text);

}  // namespace matchmakingKit
