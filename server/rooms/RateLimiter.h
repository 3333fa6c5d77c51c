#pragma once
#include <algorithm>
#include <chrono>

// A token bucket for one connection's incoming messages: a burst of messages passes at once,
// after that they pass at the sustained rate. The session stops reading while it is empty.
// Time is passed in, so that one clock reading serves every limit a message meets.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double perSecond, double burst, Clock::time_point now = Clock::now())
        : m_rate(perSecond), m_burst(burst), m_tokens(burst), m_last(now)
    {
    }

    // Called for every message read: takes one token (or amount, for a limit on bytes).
    void take(Clock::time_point now, double amount = 1)
    {
        refill(now);
        m_tokens -= amount;
    }
    // A limit whose rate follows the connection's place (the bytes a writer may relay shrink
    // as its room grows): tokens gathered so far keep, new ones come at the new rate.
    void setRate(Clock::time_point now, double perSecond, double burst)
    {
        if (perSecond == m_rate && burst == m_burst) return;
        refill(now);
        m_rate = perSecond;
        m_burst = burst;
        m_tokens = std::min(m_tokens, m_burst);
    }
    // How long reading must pause before the next message may be read; zero when it may now.
    std::chrono::microseconds pause(Clock::time_point now)
    {
        refill(now);
        if (m_tokens >= 1 || m_rate <= 0) return std::chrono::microseconds(0);
        return std::chrono::microseconds(static_cast<long long>((1 - m_tokens) / m_rate * 1e6) + 1);
    }

private:
    void refill(Clock::time_point now)
    {
        if (now <= m_last) return;
        const double elapsed = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        m_tokens = std::min(m_burst, m_tokens + elapsed * m_rate);
    }

    double m_rate;
    double m_burst;
    double m_tokens;
    Clock::time_point m_last;
};
