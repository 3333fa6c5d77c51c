#pragma once
#include <cstdint>

// The number of the current turn of this thread's server loop (RoomThread::run counts one at
// each wake-up): a connection that already wrote in this turn gathers what comes after into
// one write at the turn's end.
inline std::uint64_t& loopTurn()
{
    thread_local std::uint64_t turn = 1;
    return turn;
}
