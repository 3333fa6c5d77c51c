#pragma once
#include "platform/engine/Component.h"

class Image;

// Fills the splash screen's loading bar over the time the splash stays up.
class SplashProgress : public Component {
public:
    SplashProgress(Image& bar, float seconds) : m_bar(bar), m_seconds(seconds) {}
    void start() override;
    void update() override;

private:
    Image& m_bar;
    float m_seconds;
    double m_startedAt = 0;
};
