#include <malloc.h>

#include "server/rooms/Room.h"
#include "server/rooms/RoomHost.h"

// What one member receives is the sum of what the others write, so each writer gets an even
// share of the relay cap: n players writing at their shares give every member at most the
// cap, and one writer makes the server send at most its share times the room's size. The
// game's own traffic (a few dozen short updates a second) is far inside either.
double RoomHost::byteRate(const ServerPlayer& player) const
{
    double rate = m_config.bytesInPerSecond;
    if (player.room) {
        const std::size_t others = player.room->members().size() > 0 ? player.room->members().size() - 1 : 0;
        if (others > 0) rate = std::min(rate, m_config.relayBytesPerSecond / static_cast<double>(others));
    }
    return rate;
}

// The allocator keeps what freed connections held (their frames and buffers, spread over the
// threads' arenas) for reuse; after a wave of dropped connections it is handed back to the
// system, so that the process's memory returns to about where it was. Once a second at most,
// on thread 0, and only after a drop of at least kTrimAfterDrop connections from the peak.
void RoomHost::handBackMemory()
{
    constexpr std::size_t kTrimAfterDrop = 256;
    const std::size_t now = m_limits.connections.load(std::memory_order_relaxed);
    m_limits.peakConnections = std::max(m_limits.peakConnections, now);
    if (m_limits.peakConnections < now + kTrimAfterDrop) return;
    m_limits.peakConnections = now;
    malloc_trim(0);
}
