/*
 * Turns a pointer position into a value and draws the value as a track, a fill and a handle.
 * Dragging goes through setValue, which limits the value and reports only real changes.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Renderer.h"

Slider::Slider(std::string n, Vec2 trackSize) : Image(std::move(n))
{
    size = trackSize;
    raycastTarget = true;
}

void Slider::setValue(float v)
{
    // NaN would pass the clamp and never equal the old value.
    if (std::isnan(v)) return;
    // std::clamp needs ordered limits, but the range may run backwards: from 10 to 0, a drag a
    // quarter of the way along gives 7.5.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == m_value) return;
    m_value = v;
    if (onValueChanged) onValueChanged(m_value);
}

void Slider::dragTo(Vec2 p)
{
    Rect w = worldRect();
    if (w.w <= 0) return;
    float t = std::clamp((p.x - w.x) / w.w, 0.f, 1.f);
    setValue(minValue + (maxValue - minValue) * t);
}

void Slider::draw(Renderer& r, const Rect& world, float opacity) const
{
    auto fade = [&](Color c) {
        c.a = static_cast<std::uint8_t>(c.a * opacity);
        return c;
    };
    float span = maxValue - minValue;
    float t = span == 0 ? 0 : (m_value - minValue) / span;
    float trackH = world.h * 0.3f;
    Rect track{world.x, world.y + (world.h - trackH) / 2, world.w, trackH};
    r.fillRect(track, fade(trackColour));
    r.fillRect({track.x, track.y, track.w * t, track.h}, fade(fillColour));
    float hs = world.h;
    // The handle is centred on the value, so at either end half of it sticks out.
    r.fillRect({world.x + world.w * t - hs / 2, world.y, hs, hs}, fade(handleColour));
}

std::unique_ptr<Node> Slider::cloneSelf() const
{
    auto s = std::make_unique<Slider>(name, size);
    copyImageTo(*s);
    s->minValue = minValue;
    s->maxValue = maxValue;
    s->wholeNumbers = wholeNumbers;
    s->trackColour = trackColour;
    s->fillColour = fillColour;
    s->handleColour = handleColour;
    s->onValueChanged = onValueChanged;
    // Set directly, so that cloning does not call the copied callback.
    s->m_value = m_value;
    return s;
}
