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
// frame's, the canvas already shows that picture and nothing is drawn. A new canvas size,
// a picture or font that finished loading (invalidate()) draws the next frame in full.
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
    void drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint) override;
    void fillRect(const Rect& dst, Color colour) override;
    void drawText(const std::string& text, const Rect& box, const TextStyle& style, float alpha) override;
    void pushClip(const Rect& r) override;
    void popClip() override;
    void endFrame() override;

private:
    struct Call {
        enum class Kind { Picture, Fill, Text, PushClip, PopClip } kind;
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

    Rect m_box{0, 0, 720, 1280};
    Color m_backdrop;
    int m_clipDepth = 0;
    std::vector<Call> m_calls;
    std::vector<Call> m_shown;
    bool m_stale = true;
    bool m_drew = false;
};
