#pragma once
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Picture.h"

enum class TextAlign { Left, Centre, Right };

struct TextStyle {
    float size = 32;
    Color colour{255, 255, 255, 255};
    bool bold = false;
    TextAlign align = TextAlign::Centre;
    bool wrap = false;           // break lines to the box width
    bool shadow = false;         // a soft drop shadow under the letters
    Color shadowColour{0, 0, 0, 140};
};

// Draws the UI in logical screen pixels. The frame's UI tree is drawn back to front.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws the part src of a picture (in picture pixels) into dst, tinted.
    virtual void drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint) = 0;
    virtual void fillRect(const Rect& dst, Color colour) = 0;
    virtual void drawText(const std::string& text, const Rect& box, const TextStyle& style, float alpha) = 0;
    // Limits drawing to r (within the current clip) until the matching popClip.
    virtual void pushClip(const Rect& r) = 0;
    virtual void popClip() = 0;
    // Called once the whole UI tree of a frame has been drawn.
    virtual void endFrame() {}
};
