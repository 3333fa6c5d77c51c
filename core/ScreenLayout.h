#pragma once
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

// Layout helpers shared by the match and result screens, which place things by their
// centre in screen pixels.
namespace layout {

// The dark ink of labels on the light cards.
inline const Color kLabelInk = Color::rgb(0x343d52);

// Places a node's centre at p, in screen pixels from the top left corner.
template <class T>
T& at(T& n, Vec2 p)
{
    n.anchor = {0, 0};
    n.pivot = {0.5f, 0.5f};
    n.position = p;
    return n;
}

inline Text& label(Node& parent, const std::string& name, const std::string& text, float size, Vec2 box, Vec2 pos,
                   Color colour, bool bold = true)
{
    auto& t = parent.add<Text>(name, text, size);
    t.size = box;
    t.position = pos;
    t.style.colour = colour;
    t.style.bold = bold;
    return t;
}

// A picture button with a bold, shadowed caption.
inline Button& captionedButton(Node& parent, const std::string& name, const std::string& text, PicturePtr picture)
{
    auto& b = parent.add<Button>(name, std::move(picture));
    b.label = text;
    b.labelStyle.size = 38;
    b.labelStyle.bold = true;
    b.labelStyle.shadow = true;
    return b;
}

}  // namespace layout
