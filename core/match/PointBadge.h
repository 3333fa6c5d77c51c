#pragma once
#include "platform/ui/Image.h"

// A score badge (+1, -1, +2) that pops up over a box, floats up and fades away in game
// time, so a paused match holds it still. Moving it while it shows starts it over there.
class PointBadge : public Image {
public:
    explicit PointBadge(std::string name = {}, PicturePtr picture = nullptr);

    float popSeconds = 0.18f;
    float showSeconds = 1.1f;
    float fadeSeconds = 0.35f;
    float rise = 46;

    void tick(float dt, float udt) override;

protected:
    void onActiveChanged(bool nowActive) override;
    std::unique_ptr<Node> cloneSelf() const override;

private:
    void begin();
    Vec2 m_base{};
    Vec2 m_placed{};
    float m_clock = 0;
};
