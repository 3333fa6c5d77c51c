#pragma once
#include "platform/ui/Node.h"
#include "platform/ui/Renderer.h"

// A line or paragraph of text, drawn inside the node's rectangle.
class Text : public Node {
public:
    explicit Text(std::string name = {}, std::string text = {}, float fontSize = 32);

    std::string text;
    TextStyle style;

    void draw(Renderer& r, const Rect& world, float opacity) const override;

protected:
    std::unique_ptr<Node> cloneSelf() const override;
};
