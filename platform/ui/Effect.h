#pragma once
#include <functional>
#include <vector>

#include "platform/ui/Image.h"

// A sprite-sheet animation (fire, cracks, confetti). Showing it plays it from the first
// frame; a one-shot effect tells onFinished when its last frame has been shown.
class Effect : public Image {
public:
    explicit Effect(std::string name = {}, std::vector<PicturePtr> frames = {}, float fps = 12, bool loop = true);

    std::vector<PicturePtr> frames;
    float fps;
    bool loop;
    std::function<void()> onFinished;
    // Above 0: a looping effect plays this many seconds of game time, fades out over the
    // last kFadeSeconds of them and then stops, hidden, so a still screen is still again.
    float playFor = 0;
    static constexpr float kFadeSeconds = 0.6f;

    void restart();
    bool playing() const { return m_playing; }
    std::size_t frameIndex() const { return m_frame; }

    void tick(float dt, float udt) override;
    bool animating() const override { return m_playing && !frames.empty() && fps > 0; }

protected:
    void onActiveChanged(bool nowActive) override;
    std::unique_ptr<Node> cloneSelf() const override;

private:
    void show(std::size_t i);
    float m_clock = 0;
    float m_played = 0;
    float m_alphaAtStart = 1;
    std::size_t m_frame = 0;
    bool m_playing = true;
};
