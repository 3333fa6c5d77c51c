/*
 * Fades a picture's alpha outside the circle that fits the shown part, leaving the colours alone.
 * It works on a copy of the pixels, so the picture handed in keeps its own.
 */
#include "online/multiplayer/RoundPicture.h"

#include <algorithm>
#include <cmath>

PicturePtr roundPicture(const PicturePtr& picture)
{
    if (!picture || !picture->rgba) return picture;
    const int w = picture->pixelsWide();
    const int h = picture->pixelsHigh();
    // A buffer with fewer than four bytes a pixel would be indexed past its end below.
    if (w <= 0 || h <= 0 || picture->rgba->size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)
        return picture;
    // The circle of the part shown (the whole picture when no part is set), in pixels.
    float sx = 0, sy = 0, sw = static_cast<float>(w), sh = static_cast<float>(h);
    if (picture->source.w > 0 && picture->source.h > 0 && picture->width > 0 && picture->height > 0) {
        // The part is given in the picture's own units: with 200 pixels across a width of 100, kx
        // is 2 and an x of 10 becomes pixel 20.
        const float kx = static_cast<float>(w) / static_cast<float>(picture->width);
        const float ky = static_cast<float>(h) / static_cast<float>(picture->height);
        sx = picture->source.x * kx;
        sy = picture->source.y * ky;
        sw = picture->source.w * kx;
        sh = picture->source.h * ky;
    }
    const float cx = sx + sw / 2, cy = sy + sh / 2, radius = std::min(sw, sh) / 2;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(*picture->rgba);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // With a radius of 50, a pixel centre 49.5 away keeps its alpha, one at 50 keeps half
            // and one at 50.5 none.
            const float keep = std::clamp(radius - d + 0.5f, 0.f, 1.f);
            if (keep >= 1) continue;
            std::uint8_t& alpha = (*pixels)[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 + 3];
            alpha = static_cast<std::uint8_t>(std::lround(alpha * keep));
        }
    auto round = std::make_shared<Picture>(*picture);
    round->rgba = std::move(pixels);
    round->id = nextPictureId();
    round->name = picture->name + " (round)";
    return round;
}
