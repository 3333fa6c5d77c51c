#pragma once
#include "platform/ads/Adverts.h"

class Log;

// The desktop has no advert network: requests return at once and show nothing.
class DesktopAdverts : public Adverts {
public:
    explicit DesktopAdverts(Log* log) : m_log(log) {}
    void showInterstitial() override;
    int requests() const { return m_requests; }

private:
    Log* m_log;
    int m_requests = 0;
};
