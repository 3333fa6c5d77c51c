/*
 * Decodes saved screenshots and counts the pixels in which two of them differ. The shorter
 * overloads fill in the whole picture and an empty exclusion list, so the comparison rules live
 * only in the last one.
 */
#include "support/Screenshots.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/SdlPictureDecoder.h"

std::shared_ptr<Picture> readScreenshot(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SdlPictureDecoder decoder;
    std::string error;
    return decoder.decode(bytes, error);
}

long differingPixels(const Picture& a, const Picture& b)
{
    return differingPixels(a, b, PixelArea{0, 0, a.width, a.height});
}

long differingPixels(const Picture& a, const Picture& b, PixelArea area)
{
    return differingPixels(a, b, area, {});
}

long differingPixels(const Picture& a, const Picture& b, PixelArea area, const std::vector<PixelArea>& left)
{
    const auto isLeft = [&left](int x, int y) {
        for (const PixelArea& l : left)
            if (x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.h) return true;
        return false;
    };
    // One index serves both buffers below, so the sizes must match first.
    if (a.width != b.width || a.height != b.height || !a.rgba || !b.rgba) return -1;
    // An empty area is refused too, so two zero-sized pictures give -1, not 0.
    if (area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 || area.x + area.w > a.width ||
        area.y + area.h > a.height)
        return -1;
    long n = 0;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x) {
            if (isLeft(x, y)) continue;
            // Four bytes per pixel: at width 100, pixel (3, 2) starts at (2 * 100 + 3) * 4 = 812.
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + x) * 4;
            bool differs = false;
            // 100 against 102 passes, 103 differs; a pixel counts once however many channels
            // differ.
            for (std::size_t k = 0; k < 4; ++k)
                differs = differs || std::abs(int((*a.rgba)[i + k]) - int((*b.rgba)[i + k])) > 2;
            n += differs;
        }
    return n;
}
