#include "platform/ui/Image.h"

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
    if (std::isnan(f)) f = 0;
    m_fill = f < 0 ? 0 : (f > 1 ? 1 : f);
}

void Image::draw(Renderer& r, const Rect& world, float opacity) const
{
    if (!m_picture || m_fill <= 0) return;
    Color c = tint;
    c.a = static_cast<std::uint8_t>(std::lround(c.a * opacity));
    Vec2 ns = m_picture->naturalSize();
    Rect src = m_picture->source.w > 0 ? m_picture->source : Rect{0, 0, ns.x, ns.y};
    Rect dst = world;
    if (preserveAspect && ns.x > 0 && ns.y > 0) {
        float s = std::min(world.w / ns.x, world.h / ns.y);
        dst = {world.x + (world.w - ns.x * s) / 2, world.y + (world.h - ns.y * s) / 2, ns.x * s, ns.y * s};
    }
    if (m_fill < 1) {
        if (fillMethod == FillMethod::Horizontal) {
            src.w *= m_fill;
            dst.w *= m_fill;
        } else {
            float cut = 1 - m_fill;
            src.y += src.h * cut;
            src.h *= m_fill;
            dst.y += dst.h * cut;
            dst.h *= m_fill;
        }
    }
    r.drawPicture(*m_picture, src, dst, c);
}

void Image::copyImageTo(Image& i) const
{
    copyBaseTo(i);
    i.m_picture = m_picture;
    i.m_fill = m_fill;
    i.fillMethod = fillMethod;
    i.tint = tint;
    i.preserveAspect = preserveAspect;
}

std::unique_ptr<Node> Image::cloneSelf() const
{
    auto i = std::make_unique<Image>();
    copyImageTo(*i);
    return i;
}
