#pragma once
#include "platform/engine/Component.h"

// The full-screen advert of a screen, reached through the object named "Interstitial";
// the match asks it to show at the end of every match.
class Interstitial : public Component {
public:
    // Asks the advert network for its interstitial; returns at once, shown or not.
    void showInterstitial();
};
