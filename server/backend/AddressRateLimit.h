#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <string>

// Requests per second from one address, with bursts: a token bucket per address. Addresses
// idle long enough are forgotten, so the table stays small.
class AddressRateLimit {
public:
    using Clock = std::chrono::steady_clock;

    // perSecond 0 lets everything through.
    AddressRateLimit(double perSecond, double burst) : m_rate(perSecond), m_burst(burst) {}

    // Called for every request: true when it may be served.
    bool allow(const std::string& address, Clock::time_point now)
    {
        if (m_rate <= 0) return true;
        std::lock_guard lock(m_mutex);
        if (m_buckets.size() > 100000) forgetIdle(now);
        auto [it, fresh] = m_buckets.try_emplace(address, Bucket{m_burst, now});
        Bucket& b = it->second;
        if (!fresh) {
            b.tokens = std::min(m_burst, b.tokens + std::chrono::duration<double>(now - b.last).count() * m_rate);
            b.last = now;
        }
        if (b.tokens < 1) return false;
        b.tokens -= 1;
        return true;
    }

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void forgetIdle(Clock::time_point now)
    {
        const auto full = std::chrono::duration<double>(m_burst / m_rate);
        std::erase_if(m_buckets, [&](const auto& e) { return now - e.second.last > full; });
    }

    double m_rate;
    double m_burst;
    std::mutex m_mutex;
    std::map<std::string, Bucket> m_buckets;
};
