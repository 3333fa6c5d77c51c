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
