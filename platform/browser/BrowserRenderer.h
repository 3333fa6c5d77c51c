#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Picture.h"
#include "platform/ui/Renderer.h"

// The browser's picture decoder: reads the picture's size from its header here and hands the
// bytes to the browser, which decodes them (at the size the screen draws them) while the
// game goes on. Until a picture is decoded it draws as nothing; the frame after it is
// ready draws it.
class BrowserPictureDecoder : public PictureDecoder {
public:
    std::shared_ptr<Picture> decode(const std::vector<std::uint8_t>& bytes, std::string& error) override;
    std::shared_ptr<Picture> decodeShrunk(const std::vector<std::uint8_t>& bytes, float scale,
                                          std::string& error) override;
};

// Reads the width and height of a PNG or JPEG; false when the bytes are neither.
bool pictureSize(const std::vector<std::uint8_t>& bytes, int& width, int& height);

// Draws the 720×1280 screen on the page's canvas (a 2D context), letterboxed into the
// canvas at its full device-pixel size. Text is drawn by the browser in the bundled font.
//
// A frame's draw calls are written down first; when they are the same as the last drawn
// frame's, the canvas already shows that picture and nothing is drawn. Otherwise only the
// parts of the canvas that changed are drawn again: the calls that differ from the last
// frame's give the damaged rectangles (each call knows the canvas area it can touch, within
// its clip), and each rectangle is cleared and drawn again, clipped to it, by every call
// that reaches it. The canvas keeps its picture between frames, so the rest stays as it was.
// A frame that only moved things by less than a canvas pixel is not drawn (see behind()).
// A new canvas size, a picture or font that finished loading (invalidate()) draws the next
// frame in full.
class BrowserRenderer : public Renderer {
public:
    BrowserRenderer() = default;
    // The screen's place on the canvas, in canvas pixels.
    void place(const Rect& box)
    {
        m_box = box;
        m_stale = true;
    }
    // The canvas lost its picture, or something drawn before has changed its look.
    void invalidate() { m_stale = true; }
    void beginFrame(Color backdrop);
    // Whether the last frame was drawn (false: it matched the picture already shown).
    bool drewLastFrame() const { return m_drew; }
    // Whether the last frame drawn was drawn only in part.
    bool drewInPart() const { return m_inPart; }
    // A frame that only moved something by less than a canvas pixel from the picture shown
    // is not drawn: the canvas then shows the last drawn frame, and behind() says so until a
    // frame is drawn. drawExactNext() draws the next frame whatever it moved (the loop asks
    // for it before it goes still, so that the still picture is exact).
    bool behind() const { return m_behind; }
    void drawExactNext() { m_exactNext = true; }
    void drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint) override;
    void fillRect(const Rect& dst, Color colour) override;
    void drawText(const std::string& text, const Rect& box, const TextStyle& style, float alpha) override;
    void pushClip(const Rect& r) override;
    void popClip() override;
    void endFrame() override;

private:
    // An area of the screen, in screen units: left, top, right, bottom.
    struct Box {
        float l = 0, t = 0, r = 0, b = 0;
        bool empty() const { return !(r > l && b > t); }
    };
    struct Call {
        enum class Kind { Picture, Fill, Text, PushClip, PopClip } kind;
        // What the call can touch (clip calls: their rectangle), within the clips in force;
        // text: ink is where its letters and shadow fall. Not part of what makes two calls equal.
        Box area;
        Box ink;
        double id = 0;
        float v[10] = {};  // picture size, source and destination; or the rectangle
        Color colour;
        Color shadow;
        std::string text;
        int flags = 0;  // text: bold, align, wrap, shadow
        bool operator==(const Call& o) const
        {
            return kind == o.kind && id == o.id && std::equal(v, v + 10, o.v) && colour == o.colour &&
                   shadow == o.shadow && flags == o.flags && text == o.text;
        }
    };
    void replay() const;
    bool nearlyShown() const;
    // The changed areas of the canvas, in canvas pixels (x, y, w, h); false when the frame
    // must be drawn in full.
    bool damage(std::vector<Rect>& out) const;
    void replayArea(const Rect& area) const;
    // Where a text's letters fall, in screen units, measured by the browser.
    Box textInk(const Call& c) const;
    // b within the clips in force.
    Box clipped(const Box& b) const;
    Rect toCanvas(const Box& b) const;

    Rect m_box{0, 0, 720, 1280};
    Color m_backdrop;
    int m_clipDepth = 0;
    std::vector<Call> m_calls;
    std::vector<Call> m_shown;
    std::vector<Box> m_clips;  // the clips in force while recording
    bool m_stale = true;
    bool m_drew = false;
    bool m_inPart = false;
    bool m_behind = false;
    bool m_exactNext = false;
};
