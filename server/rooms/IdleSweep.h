#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "server/rooms/SessionBase.h"

// Visits every connection once per round for its idle check (a ping for a quiet client, a drop
// for a silent one), a slice of them at each short tick instead of all at once: with tens of
// thousands of connections a whole-round visit, and the pings it sends to every connection that
// went quiet at about the same time, would stop the loop for as long as it takes to write them.
// The slices are sized so that a round still takes the round's time, whatever the number of
// connections; each connection is checked once per round.
class IdleSweep {
public:
    using Clock = std::chrono::steady_clock;

    // round: how often each connection is checked; tick: how often a slice runs (at most round).
    IdleSweep(std::chrono::milliseconds round, std::chrono::milliseconds tick);

    // Adds a connection; the returned number is its place, kept by the caller for remove().
    std::size_t add(std::uint64_t id, std::weak_ptr<SessionBase> session);
    // Removes the connection at a place. The last connection moves into it: moved(id, place) is
    // called with that one's id and new place so that the caller can keep its number.
    template <class Moved>
    void remove(std::size_t place, Moved&& moved);
    std::size_t size() const { return m_sessions.size(); }

    // The slice of one tick: checks the next connections in order and returns how many.
    std::size_t tick(Clock::time_point now);
    std::chrono::milliseconds tickInterval() const { return m_tick; }
    // Gives back the capacity kept for connections that have gone (SpareCapacity.cpp).
    void releaseSpare();

private:
    struct Entry {
        std::uint64_t id;
        std::weak_ptr<SessionBase> session;
    };
    std::vector<Entry> m_sessions;
    std::vector<std::shared_ptr<SessionBase>> m_slice;  // reused: the live sessions of one tick
    std::size_t m_cursor = 0;
    std::size_t m_tickInRound = 0;
    std::chrono::milliseconds m_round;
    std::chrono::milliseconds m_tick;
};

template <class Moved>
void IdleSweep::remove(std::size_t place, Moved&& moved)
{
    if (place >= m_sessions.size()) return;
    const std::size_t last = m_sessions.size() - 1;
    if (place != last) {
        m_sessions[place] = std::move(m_sessions[last]);
        moved(m_sessions[place].id, place);
    }
    m_sessions.pop_back();
    if (m_cursor > m_sessions.size()) m_cursor = 0;
}
