/*
 * Counts each interstitial request and logs it when there is a log.
 */
#include "platform/ads/DesktopAdverts.h"

#include "platform/device/Log.h"

void DesktopAdverts::showInterstitial()
{
    ++m_requests;
    if (m_log) m_log->info("Adverts: no interstitial is loaded; nothing shown");
}
