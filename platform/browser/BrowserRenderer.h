#pragma once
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
class BrowserRenderer : public Renderer {
public:
    BrowserRenderer() = default;
    // The screen's place on the canvas, in canvas pixels.
    void place(const Rect& box) { m_box = box; }
    void beginFrame(Color backdrop);
    void drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint) override;
    void fillRect(const Rect& dst, Color colour) override;
    void drawText(const std::string& text, const Rect& box, const TextStyle& style, float alpha) override;
    void pushClip(const Rect& r) override;
    void popClip() override;
    void endFrame() override;

private:
    Rect m_box{0, 0, 720, 1280};
    int m_clipDepth = 0;
};
