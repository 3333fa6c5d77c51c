/*
 * Moves, scales and fades nodes over time from a single list of tweens. The public starters all go
 * through add, which keeps one tween per node and property, and tick advances the clocks, writes
 * the eased values into the nodes, drops finished tweens and then runs their callbacks.
 */
#include "platform/ui/Tween.h"

#include <algorithm>

#include "platform/ui/Node.h"

float applyEase(Ease e, float t)
{
    t = std::clamp(t, 0.f, 1.f);
    switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // Overshoots and comes back: t = 0.5 already gives about 1.088, while t = 1 gives exactly 1.
    case Ease::OutBack: {
        const float c1 = 1.70158f, c3 = c1 + 1;
        float u = t - 1;
        return 1 + c3 * u * u * u + c1 * u * u;
    }
    }
    return t;
}

void Tweens::add(Node& n, What w, Vec2 from, Vec2 to, float duration, Ease e, float delay, std::function<void()> done)
{
    // A new tween of the same property replaces the old one.
    std::erase_if(m_items, [&](const Item& i) { return i.node == &n && i.what == w; });
    m_items.push_back(Item{n.lifetime().watch(), &n, w, from, to, duration, delay, 0, e, std::move(done)});
    // Written at once, so the node is not drawn at its old value before the first tick.
    if (delay <= 0) {
        switch (w) {
        case What::Position: n.position = from; break;
        case What::Scale: n.scale = from; break;
        case What::Alpha: n.alpha = from.x; break;
        }
    }
}

void Tweens::move(Node& n, Vec2 from, Vec2 to, float d, Ease e, float delay, std::function<void()> done)
{
    add(n, What::Position, from, to, d, e, delay, std::move(done));
}

void Tweens::scaleTo(Node& n, Vec2 from, Vec2 to, float d, Ease e, float delay, std::function<void()> done)
{
    add(n, What::Scale, from, to, d, e, delay, std::move(done));
}

void Tweens::fade(Node& n, float from, float to, float d, Ease e, float delay, std::function<void()> done)
{
    add(n, What::Alpha, {from, 0}, {to, 0}, d, e, delay, std::move(done));
}

void Tweens::cancel(const Node& n)
{
    std::erase_if(m_items, [&](const Item& i) { return i.node == &n; });
}

void Tweens::tick(float udt)
{
    std::vector<std::function<void()>> finished;
    for (auto& i : m_items) {
        if (i.alive.expired()) continue;
        i.clock += udt;
        float t = i.duration > 0 ? (i.clock - i.delay) / i.duration : 1.f;
        // The clock includes the delay, and until that is over the node is left untouched.
        if (i.clock < i.delay) continue;
        float k = applyEase(i.ease, t);
        Vec2 v = i.from + (i.to - i.from) * k;
        switch (i.what) {
        case What::Position: i.node->position = v; break;
        case What::Scale: i.node->scale = v; break;
        case What::Alpha: i.node->alpha = v.x; break;
        }
        if (t >= 1 && i.done) finished.push_back(std::move(i.done));
    }
    std::erase_if(m_items, [](const Item& i) {
        return i.alive.expired() || (i.clock - i.delay) >= i.duration;
    });
    // Callbacks may start or cancel tweens, which changes m_items, so they wait until the loop and
    // the clean-up are over.
    for (auto& f : finished) f();
}
