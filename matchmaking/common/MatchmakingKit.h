#pragma once
#include <string>

#include "platform/ui/Geometry.h"

class Scene;
class Node;
class Text;
class Image;
class Button;
class InputField;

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
// A text field on a card: a soft blue box with dark letters.
InputField& field(Scene& scene, Node& parent, const std::string& name, const std::string& placeholder,
                  Vec2 position, Vec2 size, float textSize);
// A dimmed full-screen layer with a card, hidden until set active.
Image& overlay(Scene& scene, const std::string& name, Vec2 cardSize, Image*& card);

}  // namespace matchmakingKit
