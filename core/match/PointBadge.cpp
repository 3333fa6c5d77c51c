/*
 * Runs a badge's short life from one clock: becoming active restarts it, each frame derives scale,
 * height and opacity from the elapsed time, and the end hides the node again.
 */
#include "core/match/PointBadge.h"

#include <algorithm>

#include "platform/ui/Tween.h"

PointBadge::PointBadge(std::string n, PicturePtr picture) : Image(std::move(n), std::move(picture)) {}

void PointBadge::begin()
{
    m_base = position;
    m_placed = position;
    m_clock = 0;
    scale = {0.4f, 0.4f};
    alpha = 1;
}

void PointBadge::onActiveChanged(bool nowActive)
{
    if (nowActive) begin();
}

void PointBadge::tick(float dt, float)
{
    if (!activeInHierarchy()) return;
    // Someone moved the badge onto another box: show it again from there.
    if (!(position == m_placed)) begin();
    m_clock += dt;
    float pop = popSeconds > 0 ? std::min(1.f, m_clock / popSeconds) : 1.f;
    // The ease is 1 at its end, so the badge grows from 0.4 to full size.
    float s = 0.4f + 0.6f * applyEase(Ease::OutBack, pop);
    scale = {s, s};
    float t = showSeconds > 0 ? std::min(1.f, m_clock / showSeconds) : 1.f;
    position = {m_base.x, m_base.y - rise * applyEase(Ease::OutQuad, t)};
    // Remembering its own float keeps the next frame from taking it for a move and restarting.
    m_placed = position;
    float fadeFrom = showSeconds - fadeSeconds;
    // With the defaults the fade begins at 0.75 s, and at 0.925 s alpha is 0.5.
    alpha = m_clock <= fadeFrom ? 1.f : std::max(0.f, 1.f - (m_clock - fadeFrom) / std::max(0.01f, fadeSeconds));
    if (m_clock >= showSeconds) {
        // The next begin() takes position as its base, so the float must be undone first.
        position = m_base;
        m_placed = m_base;
        setActive(false);
    }
}

std::unique_ptr<Node> PointBadge::cloneSelf() const
{
    auto b = std::make_unique<PointBadge>();
    copyImageTo(*b);
    b->popSeconds = popSeconds;
    b->showSeconds = showSeconds;
    b->fadeSeconds = fadeSeconds;
    b->rise = rise;
    return b;
}
