/*
 * Sets the bar's fill to the share of m_seconds that has passed since start().
 */
#include "shell/splash/SplashProgress.h"

#include "platform/engine/GameTime.h"
#include "platform/ui/Image.h"

void SplashProgress::start()
{
    m_startedAt = time().time;
}

void SplashProgress::update()
{
    // Avoids a division by zero and leaves the fill unchanged.
    if (m_seconds <= 0) return;
    m_bar.setFillAmount(static_cast<float>((time().time - m_startedAt) / m_seconds));
}
