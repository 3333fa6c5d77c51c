#include "server/rooms/IdleSweep.h"

#include <algorithm>

IdleSweep::IdleSweep(std::chrono::milliseconds round, std::chrono::milliseconds tick)
    : m_round(std::max(round, std::chrono::milliseconds(1))), m_tick(std::clamp(tick, std::chrono::milliseconds(1), m_round))
{
}

std::size_t IdleSweep::add(std::uint64_t id, std::weak_ptr<SessionBase> session)
{
    m_sessions.push_back({id, std::move(session)});
    return m_sessions.size() - 1;
}

std::size_t IdleSweep::tick(Clock::time_point now)
{
    const std::size_t n = m_sessions.size();
    if (n == 0) return 0;
    // The k-th tick of a round takes the connections from k*n/ticks to (k+1)*n/ticks: slices
    // that differ by one at most and add up to n over the round, however small n is.
    const auto ticksPerRound = static_cast<std::size_t>(m_round.count() / m_tick.count());
    const std::size_t k = m_tickInRound;
    m_tickInRound = (m_tickInRound + 1) % ticksPerRound;
    const std::size_t quota = (k + 1) * n / ticksPerRound - k * n / ticksPerRound;
    // Collect first: a check may end a connection, which removes it from m_sessions.
    m_slice.clear();
    for (std::size_t i = 0; i < quota; ++i) {
        if (m_cursor >= n) m_cursor = 0;
        if (auto s = m_sessions[m_cursor].session.lock()) m_slice.push_back(std::move(s));
        ++m_cursor;
    }
    for (auto& s : m_slice) s->checkIdle(now);
    m_slice.clear();
    return quota;
}
