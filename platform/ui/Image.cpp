/*
 * Draws a picture into the node's rectangle, whole, partly filled or nine-sliced. draw passes the
 * node's own picture and tint to drawWith, which works out the source and target rectangles and
 * then either makes one renderer call or leaves the work to drawSliced.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Renderer.h"

Image::Image(std::string n, PicturePtr picture) : Node(std::move(n)), m_picture(std::move(picture))
{
    if (m_picture && size == Vec2{0, 0}) setNativeSize();
}

Vec2 Image::naturalSize() const
{
    return m_picture ? m_picture->naturalSize() : Vec2{0, 0};
}

void Image::setNativeSize()
{
    size = naturalSize();
}

void Image::setFillAmount(float f)
{
    // NaN fails both comparisons below and would be stored as it is, so it becomes 0 first.
    if (std::isnan(f)) f = 0;
    m_fill = f < 0 ? 0 : (f > 1 ? 1 : f);
}

void Image::draw(Renderer& r, const Rect& world, float opacity) const
{
    drawWith(r, world, opacity, m_picture, tint);
}

void Image::drawWith(Renderer& r, const Rect& world, float opacity, const PicturePtr& picture, Color colour) const
{
    if (!picture || m_fill <= 0) return;
    const Picture& pic = *picture;
    Color c = colour;
    c.a = static_cast<std::uint8_t>(std::lround(c.a * opacity));
    Vec2 ns = pic.naturalSize();
    Rect src = pic.source.w > 0 ? pic.source : Rect{0, 0, ns.x, ns.y};
    Rect dst = world;
    if (preserveAspect && ns.x > 0 && ns.y > 0) {
        // The smaller ratio makes the whole picture fit, centred: 200×100 in a 100×100 box gives s
        // = 0.5 and a 100×50 target, 25 below the top.
        float s = std::min(world.w / ns.x, world.h / ns.y);
        dst = {world.x + (world.w - ns.x * s) / 2, world.y + (world.h - ns.y * s) / 2, ns.x * s, ns.y * s};
    }
    bool sliced = sliceLeft > 0 || sliceTop > 0 || sliceRight > 0 || sliceBottom > 0;
    // Slicing applies only at full fill; a partly filled image is cut and stretched as one piece.
    if (sliced && m_fill >= 1) {
        drawSliced(r, pic, src, dst, c);
        return;
    }
    if (m_fill < 1) {
        if (fillMethod == FillMethod::Horizontal) {
            // Source and target shrink by the same share, so the part left showing, here the left
            // one, is not squeezed.
            src.w *= m_fill;
            dst.w *= m_fill;
        } else {
            // The bottom part stays: at fill 0.25 a target 100 high starts 75 lower and is 25
            // high.
            float cut = 1 - m_fill;
            src.y += src.h * cut;
            src.h *= m_fill;
            dst.y += dst.h * cut;
            dst.h *= m_fill;
        }
    }
    r.drawPicture(pic, src, dst, c);
}

void Image::drawSliced(Renderer& r, const Picture& pic, const Rect& src, const Rect& dst, Color c) const
{
    // Borders never take more than the picture or the node can give.
    float l = std::min(sliceLeft, src.w / 2), rt = std::min(sliceRight, src.w / 2);
    float t = std::min(sliceTop, src.h / 2), b = std::min(sliceBottom, src.h / 2);
    // Shrinks the borders when the target is too small for them: two of 20 in a width of 30 give k
    // = 0.75, so 15 each. The max with 1 prevents a division by zero.
    float k = std::min({1.f, dst.w / std::max(1.f, l + rt), dst.h / std::max(1.f, t + b)});
    float dl = l * k, dr = rt * k, dt = t * k, db = b * k;
    const float sx[4] = {src.x, src.x + l, src.x + src.w - rt, src.x + src.w};
    const float sy[4] = {src.y, src.y + t, src.y + src.h - b, src.y + src.h};
    const float dx[4] = {dst.x, dst.x + dl, dst.x + dst.w - dr, dst.x + dst.w};
    const float dy[4] = {dst.y, dst.y + dt, dst.y + dst.h - db, dst.y + dst.h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            Rect s{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            Rect d{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            // A border of 0 makes empty cells, which are skipped.
            if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            r.drawPicture(pic, s, d, c);
        }
}

void Image::copyImageTo(Image& i) const
{
    copyBaseTo(i);
    i.m_picture = m_picture;
    i.m_fill = m_fill;
    i.fillMethod = fillMethod;
    i.tint = tint;
    i.preserveAspect = preserveAspect;
    i.sliceLeft = sliceLeft;
    i.sliceTop = sliceTop;
    i.sliceRight = sliceRight;
    i.sliceBottom = sliceBottom;
}

std::unique_ptr<Node> Image::cloneSelf() const
{
    auto i = std::make_unique<Image>();
    copyImageTo(*i);
    return i;
}
