#pragma once

// The advertising network: banner and full-screen interstitial adverts.
class Adverts {
public:
    virtual ~Adverts() = default;
    // Asks for the interstitial; returns at once, shown only when one is loaded.
    virtual void showInterstitial() = 0;
};
