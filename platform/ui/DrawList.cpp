/*
 * Stores renderer calls as a flat list of ops that can be compared with another frame's list and
 * replayed later. Strings sit in their own array and a text op holds an index into it, so both
 * arrays must be cleared together.
 */
#include "platform/ui/DrawList.h"

namespace {

bool sameStyle(const TextStyle& a, const TextStyle& b)
{
    return a.size == b.size && a.colour == b.colour && a.bold == b.bold && a.align == b.align && a.wrap == b.wrap &&
           a.shadow == b.shadow && a.shadowColour == b.shadowColour;
}

}  // namespace

bool DrawList::Op::operator==(const Op& o) const
{
    if (kind != o.kind || !(a == o.a)) return false;
    switch (kind) {
    case Kind::Picture:
        // The address alone would miss an object that now holds other pixels, so the id and source
        // are compared as well.
        return picture == o.picture && pictureId == o.pictureId && pictureSource == o.pictureSource && b == o.b &&
               colour == o.colour;
    case Kind::Fill: return colour == o.colour;
    // The index is left out because the list's own comparison checks the strings; each text op
    // adds one string, so equal lists pair them up alike.
    case Kind::Text: return alpha == o.alpha && sameStyle(style, o.style);
    case Kind::PushClip:
    case Kind::PopClip: return true;
    }
    return false;
}

void DrawList::drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint)
{
    Op op{Kind::Picture, tint, src, dst};
    op.picture = &picture;
    op.pictureId = picture.id;
    op.pictureSource = picture.source;
    m_ops.push_back(op);
}

void DrawList::fillRect(const Rect& dst, Color colour)
{
    m_ops.push_back(Op{Kind::Fill, colour, dst, {}});
}

void DrawList::drawText(const std::string& text, const Rect& box, const TextStyle& style, float alpha)
{
    Op op{Kind::Text, {}, box, {}};
    // Taken before the push, so the first text gets index 0.
    op.text = static_cast<std::uint32_t>(m_texts.size());
    op.style = style;
    op.alpha = alpha;
    m_texts.push_back(text);
    m_ops.push_back(op);
}

void DrawList::pushClip(const Rect& r)
{
    m_ops.push_back(Op{Kind::PushClip, {}, r, {}});
}

void DrawList::popClip()
{
    m_ops.push_back(Op{Kind::PopClip, {}, {}, {}});
}

void DrawList::endFrame()
{
    if (onFrameEnd) onFrameEnd(*this);
}

void DrawList::replay(Renderer& r) const
{
    for (const Op& op : m_ops) {
        switch (op.kind) {
        // The op keeps a plain pointer, so the picture must still be alive here.
        case Kind::Picture: r.drawPicture(*op.picture, op.a, op.b, op.colour); break;
        case Kind::Fill: r.fillRect(op.a, op.colour); break;
        case Kind::Text: r.drawText(m_texts[op.text], op.a, op.style, op.alpha); break;
        case Kind::PushClip: r.pushClip(op.a); break;
        case Kind::PopClip: r.popClip(); break;
        }
    }
}

void DrawList::clear()
{
    m_ops.clear();
    m_texts.clear();
}

bool DrawList::operator==(const DrawList& o) const
{
    return m_ops == o.m_ops && m_texts == o.m_texts;
}
