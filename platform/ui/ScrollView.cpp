/*
 * Scrolls a list by keeping an offset between 0 and the height by which the content exceeds the
 * view, and shifting the "Content" child up by it. A changed offset must be followed by apply() to
 * show. Cloning swaps the constructor's content node for the copied one, in cloneSelf and then
 * afterClone.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>

#include "platform/ui/Renderer.h"

ScrollView::ScrollView(std::string n, Vec2 viewSize) : Image(std::move(n))
{
    size = viewSize;
    raycastTarget = true;
    auto& c = add<Node>("Content");
    c.anchor = {0.5f, 0};
    c.pivot = {0.5f, 0};
    c.size = {viewSize.x, viewSize.y};
    m_content = &c;
}

float ScrollView::maxOffset() const
{
    return std::max(0.f, m_content->size.y - size.y);
}

float ScrollView::normalizedPosition() const
{
    float m = maxOffset();
    // With 600 pixels to scroll, an offset of 150 gives 0.75.
    return m <= 0 ? 1.f : 1.f - m_offset / m;
}

// Unlike scrollBy, this does not call onValueChanged.
void ScrollView::setNormalizedPosition(float v)
{
    v = std::clamp(v, 0.f, 1.f);
    m_offset = (1 - v) * maxOffset();
    apply();
}

void ScrollView::scrollBy(float pixels)
{
    float before = m_offset;
    m_offset = std::clamp(m_offset + pixels, 0.f, maxOffset());
    apply();
    if (m_offset != before && onValueChanged) onValueChanged(normalizedPosition());
}

void ScrollView::apply()
{
    m_content->position.y = -m_offset;
}

void ScrollView::tick(float, float)
{
    // The list may have shrunk since the last frame.
    if (m_offset > maxOffset()) {
        m_offset = maxOffset();
        apply();
    }
}

void ScrollView::draw(Renderer& r, const Rect& world, float opacity) const
{
    Image::draw(r, world, opacity);
}

void ScrollView::drawTree(Renderer& r, float opacity) const
{
    // The bar is drawn after the rows, so it lies over them. A 400 high view of a 1600 high list
    // gets a 100 high bar, whose top moves through the other 300.
    Node::drawTree(r, opacity);
    if (!active() || maxOffset() <= 0) return;
    Rect w = worldRect();
    float frac = size.y / m_content->size.y;
    float barH = std::max(24.f, w.h * frac);
    float top = w.y + (w.h - barH) * (1 - normalizedPosition());
    Color c = scrollbarColour;
    c.a = static_cast<std::uint8_t>(c.a * opacity * alpha);
    r.fillRect({w.x + w.w - 10, top, 6, barH}, c);
}

std::unique_ptr<Node> ScrollView::cloneSelf() const
{
    // The content child comes with the children; the clone finds it again by name.
    auto s = std::unique_ptr<ScrollView>(new ScrollView(name, size));
    // The constructor has just added an empty "Content"; left in, it would stand beside the copied
    // one.
    s->detach(*s->m_content);
    s->m_content = nullptr;
    copyImageTo(*s);
    s->m_offset = m_offset;
    s->onValueChanged = onValueChanged;
    s->scrollbarColour = scrollbarColour;
    return s;
}

void ScrollView::afterClone()
{
    for (auto& c : children())
        if (c->name == "Content") m_content = c.get();
    // maxOffset() and content() dereference the pointer untested, so it must not stay null.
    if (!m_content) m_content = &add<Node>("Content");
}
