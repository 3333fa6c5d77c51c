#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

// A decoded picture in memory (RGBA, 8 bits a channel), from the assets or from the web.
struct Picture {
    std::string name;  // asset name or source address, for log lines
    // The picture's size on the 720×1280 screen: layout, fill amounts and hit tests use it.
    int width = 0;
    int height = 0;
    // The size of the pixel buffer when it was decoded smaller than width × height, because
    // the window shows the screen smaller (0: the same as width × height).
    int pixelWidth = 0;
    int pixelHeight = 0;
    // pixelsWide() × pixelsHigh() × 4 bytes. The game's own renderer frees them (for every
    // copy of the picture) once it has made the picture's texture; nothing else reads them
    // after that. Sizes, fill amounts and hit tests use the width and height, never the pixels.
    std::shared_ptr<const std::vector<std::uint8_t>> rgba;
    std::uint64_t id = 0;  // one per pixel buffer; renderers key their texture caches on it
    // A part of the picture (for sprite sheets); empty means the whole picture.
    Rect source;

    int pixelsWide() const { return pixelWidth > 0 ? pixelWidth : width; }
    int pixelsHigh() const { return pixelHeight > 0 ? pixelHeight : height; }

    Vec2 naturalSize() const
    {
        if (source.w > 0 && source.h > 0) return {source.w, source.h};
        return {static_cast<float>(width), static_cast<float>(height)};
    }
};
using PicturePtr = std::shared_ptr<const Picture>;

// Turns the bytes of a PNG or JPEG into a picture; the platform provides it.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // Returns null, with the reason in error, when the bytes are not a picture.
    virtual std::shared_ptr<Picture> decode(const std::vector<std::uint8_t>& bytes, std::string& error) = 0;
    // The same, with the pixels made scale (0 < scale < 1) times as wide and high, for a
    // picture that is only ever shown that much smaller. Decoders that cannot shrink
    // return the full-size picture, which draws the same.
    virtual std::shared_ptr<Picture> decodeShrunk(const std::vector<std::uint8_t>& bytes, float scale,
                                                  std::string& error)
    {
        (void)scale;
        return decode(bytes, error);
    }
};

std::uint64_t nextPictureId();
