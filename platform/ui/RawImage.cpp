#include "platform/ui/RawImage.h"

#include <cmath>

#include "platform/ui/Renderer.h"

void RawImage::draw(Renderer& r, const Rect& world, float opacity) const
{
    const PicturePtr& pic = picture();
    if (!pic || uvRect.w <= 0 || uvRect.h <= 0 || world.w <= 0 || world.h <= 0) return;
    const Vec2 ns = pic->naturalSize();
    const Rect tex = pic->source.w > 0 ? pic->source : Rect{0, 0, ns.x, ns.y};
    if (tex.w <= 0 || tex.h <= 0) return;
    Color c = tint;
    c.a = static_cast<std::uint8_t>(std::lround(c.a * opacity));
    // The texture repeats: walk the window in tiles, each tile a piece of the texture.
    // The texture's v grows upward, as on the phone, so a falling offset moves it down.
    const float pxPerU = world.w / uvRect.w, pxPerV = world.h / uvRect.h;
    float u0 = uvRect.x - std::floor(uvRect.x);
    for (float du = 0; du < uvRect.w - 1e-5f;) {
        const float uw = std::min(1 - u0, uvRect.w - du);
        float v0 = uvRect.y - std::floor(uvRect.y);
        for (float dv = 0; dv < uvRect.h - 1e-5f;) {
            const float vh = std::min(1 - v0, uvRect.h - dv);
            // v measured from the bottom: the piece's top in the texture is 1 - (v0 + vh).
            const Rect src{tex.x + u0 * tex.w, tex.y + (1 - v0 - vh) * tex.h, uw * tex.w, vh * tex.h};
            const Rect dst{world.x + du * pxPerU, world.y + world.h - (dv + vh) * pxPerV, uw * pxPerU, vh * pxPerV};
            r.drawPicture(*pic, src, dst, c);
            dv += vh;
            v0 = 0;
        }
        du += uw;
        u0 = 0;
    }
}

std::unique_ptr<Node> RawImage::cloneSelf() const
{
    auto i = std::make_unique<RawImage>();
    copyImageTo(*i);
    i->uvRect = uvRect;
    return i;
}
