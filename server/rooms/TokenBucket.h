#pragma once
#include <algorithm>
#include <chrono>

// A budget that refills at a steady rate up to a cap: the per-connection, per-address and
// server-wide limits on requests and failed guesses. Time is passed in, so one clock reading
// serves every bucket a request touches.
class TokenBucket {
public:
    using Clock = std::chrono::steady_clock;

    TokenBucket() = default;
    // capacity tokens at most, refilled over refillTime from empty to full; starts full.
    TokenBucket(double capacity, std::chrono::duration<double> refillTime, Clock::time_point now)
        : m_capacity(capacity), m_perSecond(refillTime.count() > 0 ? capacity / refillTime.count() : capacity * 1e9),
          m_tokens(capacity), m_last(now)
    {
    }

    // Takes one token when there is one.
    bool take(Clock::time_point now)
    {
        refill(now);
        if (m_tokens < 1) return false;
        m_tokens -= 1;
        return true;
    }
    // Gives back one token taken for something that turned out not to need it.
    void giveBack(Clock::time_point now)
    {
        refill(now);
        m_tokens = std::min(m_capacity, m_tokens + 1);
    }
    bool hasToken(Clock::time_point now)
    {
        refill(now);
        return m_tokens >= 1;
    }
    bool full(Clock::time_point now)
    {
        refill(now);
        return m_tokens >= m_capacity;
    }
    // Whole seconds until the next token, at least 1; for "try again in N s".
    int secondsToToken(Clock::time_point now)
    {
        refill(now);
        if (m_tokens >= 1 || m_perSecond <= 0) return 1;
        return std::max(1, static_cast<int>((1 - m_tokens) / m_perSecond + 0.999));
    }

private:
    void refill(Clock::time_point now)
    {
        if (now <= m_last) return;
        m_tokens = std::min(m_capacity, m_tokens + std::chrono::duration<double>(now - m_last).count() * m_perSecond);
        m_last = now;
    }

    double m_capacity = 0;
    double m_perSecond = 0;
    double m_tokens = 0;
    Clock::time_point m_last{};
};
