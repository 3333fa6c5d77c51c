/*
 * Turns elapsed game time into a frame index and swaps the picture when that index changes.
 * Activation rewinds both clocks through restart(); tick() then advances them, with playFor's
 * limit checked before the frame is chosen.
 */
#include "platform/ui/Effect.h"

Effect::Effect(std::string n, std::vector<PicturePtr> f, float framesPerSecond, bool looping)
    : Image(std::move(n)), frames(std::move(f)), fps(framesPerSecond), loop(looping)
{
    if (!frames.empty()) {
        setPicture(frames[0]);
        setNativeSize();
    }
}

void Effect::show(std::size_t i)
{
    m_frame = i;
    if (i < frames.size()) setPicture(frames[i]);
}

void Effect::restart()
{
    // Undoes an earlier fade first, or the faded alpha would be saved as the new starting value.
    if (m_played > 0 && playFor > 0) alpha = m_alphaAtStart;
    m_alphaAtStart = alpha;
    m_played = 0;
    m_clock = 0;
    m_playing = true;
    show(0);
}

void Effect::onActiveChanged(bool nowActive)
{
    if (nowActive) restart();
}

void Effect::tick(float dt, float)
{
    if (!m_playing || frames.empty() || fps <= 0 || !activeInHierarchy()) return;
    m_clock += dt;
    if (playFor > 0) {
        m_played += dt;
        const float left = playFor - m_played;
        if (left <= 0) {
            alpha = 0;
            // Cleared before the callback, so onFinished can call restart() and stay playing.
            m_playing = false;
            if (onFinished) onFinished();
            return;
        }
        // With 0.3 s left of 0.6, alpha is half its starting value.
        if (left < kFadeSeconds) alpha = m_alphaAtStart * left / kFadeSeconds;
    }
    auto i = static_cast<std::size_t>(m_clock * fps);
    if (i >= frames.size()) {
        if (loop) {
            m_clock -= static_cast<float>(frames.size()) / fps;
            // A long dt can span several loops; the modulo keeps the index valid while the clock
            // drops one loop per tick.
            i %= frames.size();
        } else {
            show(frames.size() - 1);
            m_playing = false;
            if (onFinished) onFinished();
            return;
        }
    }
    if (i != m_frame) show(i);
}

std::unique_ptr<Node> Effect::cloneSelf() const
{
    auto e = std::make_unique<Effect>();
    copyImageTo(*e);
    e->frames = frames;
    e->fps = fps;
    e->loop = loop;
    e->onFinished = onFinished;
    e->playFor = playFor;
    return e;
}
