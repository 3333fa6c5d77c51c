/*
 * Draws a string in its node's rectangle, with the font size multiplied by the node's vertical
 * world scale on a copy, so the stored style keeps its size.
 */
#include "platform/ui/Text.h"

Text::Text(std::string n, std::string t, float fontSize) : Node(std::move(n)), text(std::move(t))
{
    style.size = fontSize;
}

void Text::draw(Renderer& r, const Rect& world, float opacity) const
{
    if (text.empty()) return;
    TextStyle s = style;
    s.size *= worldScale().y;
    r.drawText(text, world, s, opacity);
}

std::unique_ptr<Node> Text::cloneSelf() const
{
    auto t = std::make_unique<Text>();
    copyBaseTo(*t);
    t->text = text;
    t->style = style;
    return t;
}
