#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Renderer.h"

// The draw calls of one frame, recorded instead of drawn. The frame loop compares a frame's
// list with the one drawn last: when they match, the picture on screen is already right
// and nothing needs drawing. Whatever changed it (a moved, shown, hidden or retextured
// object, a new text, a tween or effect step, a new screen) shows up as a different list,
// so no game code has to report what it changes.
class DrawList : public Renderer {
public:
    void drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint) override;
    void fillRect(const Rect& dst, Color colour) override;
    void drawText(const std::string& text, const Rect& box, const TextStyle& style, float alpha) override;
    void pushClip(const Rect& r) override;
    void popClip() override;
    // Hands the finished list to whoever shows it, while every picture it names is alive.
    void endFrame() override;
    std::function<void(const DrawList&)> onFrameEnd;

    // Draws every recorded call, in order, with another renderer.
    void replay(Renderer& r) const;
    void clear();
    std::size_t size() const { return m_ops.size(); }
    bool operator==(const DrawList& o) const;

private:
    enum class Kind : std::uint8_t { Picture, Fill, Text, PushClip, PopClip };
    struct Op {
        Kind kind;
        Color colour;
        Rect a, b;            // picture: source and target; fill, clip: the rectangle; text: the box
        const Picture* picture = nullptr;
        std::uint64_t pictureId = 0;  // the pixels drawn, not just the object holding them
        Rect pictureSource;
        std::uint32_t text = 0;       // index into m_texts
        TextStyle style;
        float alpha = 0;
        bool operator==(const Op& o) const;
    };
    std::vector<Op> m_ops;
    std::vector<std::string> m_texts;
};
