/*
 * Animates a popup between closed and open. The "open" parameter is the goal and m_openness the
 * progress; tick moves one towards the other, and drawing, scale and opacity are computed from the
 * progress. A closing panel therefore stops counting as an open popup at once, yet is drawn until
 * its progress reaches 0.
 */
#include "platform/ui/Panel.h"

#include <algorithm>

#include "platform/ui/Renderer.h"

Panel::Panel(std::string n, PicturePtr background) : Image(std::move(n), std::move(background))
{
    raycastTarget = true;
    startAsPopup();
}

void Panel::setBool(const std::string& param, bool value)
{
    m_params[param] = value;
}

bool Panel::getBool(const std::string& param) const
{
    auto it = m_params.find(param);
    return it != m_params.end() && it->second;
}

void Panel::snap(bool open)
{
    m_params["open"] = open;
    m_openness = open ? 1.f : 0.f;
}

bool Panel::back()
{
    if (Node::back()) return true;
    setBool("open", false);
    return true;
}

void Panel::tick(float, float udt)
{
    float target = getBool("open") ? 1.f : 0.f;
    if (m_openness == target) return;
    // At 0.25 seconds a frame of 0.05 moves 0.2, so opening takes about five frames. A duration of
    // 0 finishes in one step, and the clamp stops any overshoot.
    float step = duration > 0 ? udt / duration : 1.f;
    m_openness = target > m_openness ? std::min(target, m_openness + step) : std::max(target, m_openness - step);
}

bool Panel::animating() const
{
    return m_openness != (getBool("open") ? 1.f : 0.f);
}

float Panel::eased() const
{
    // Fast at first, then slowing: halfway gives 0.75, and so a childScale of 0.925.
    float t = m_openness;
    return 1 - (1 - t) * (1 - t);
}

float Panel::childScale() const
{
    return 0.7f + 0.3f * eased();
}

void Panel::drawTree(Renderer& r, float opacity) const
{
    if (m_openness <= 0) return;
    // Grow from the centre: draw the background at the animated scale too.
    Rect w = worldRect();
    float s = childScale();
    Rect scaled{w.x + w.w * (1 - s) / 2, w.y + w.h * (1 - s) / 2, w.w * s, w.h * s};
    float o = opacity * alpha * eased();
    if (!active() || o <= 0.001f) return;
    draw(r, scaled, o);
    for (auto& c : children()) c->drawTree(r, o);
}

std::unique_ptr<Node> Panel::cloneSelf() const
{
    auto p = std::make_unique<Panel>();
    copyImageTo(*p);
    p->m_params = m_params;
    p->m_openness = m_openness;
    p->duration = duration;
    return p;
}
