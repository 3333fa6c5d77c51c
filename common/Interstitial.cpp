/*
 * Passes a screen's request for a full-screen advert to the advert service.
 */
#include "common/Interstitial.h"

#include "platform/Services.h"
#include "platform/ads/Adverts.h"

void Interstitial::showInterstitial()
{
    services().ads->showInterstitial();
}
