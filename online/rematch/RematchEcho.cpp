/*
 * On the phone that is not the room master, repeats the go about once a second until the echo time
 * runs out.
 */
#include "online/rematch/RematchEcho.h"

#include "core/board/Tavo_Array_Multiplayer.h"
#include "online/rematch/RematchCall.h"
#include "platform/Services.h"
#include "platform/engine/GameTime.h"
#include "platform/rooms/RoomService.h"

void RematchEcho::start()
{
    // Only a match that a go started: the first match of a room has counted nothing yet.
    if (m_online.matchesInRoom < 1) return;
    RoomService& rooms = *services().rooms;
    // Attached before the master returns, since the master has to take calls here too.
    m_view = rooms.attachView(rematch::kView, *this);
    if (rooms.isMasterClient()) return;
    m_round = m_online.matchesInRoom;
    m_left = kEchoSeconds;
    m_sinceLast = 0;
}

void RematchEcho::update()
{
    if (m_left <= 0) return;
    m_left -= time().unscaledDeltaTime;
    m_sinceLast += time().unscaledDeltaTime;
    if (m_sinceLast < kEverySeconds) return;
    // Reset even when out of the room, so a repeat that falls due then is skipped, not made up
    // later.
    m_sinceLast = 0;
    RoomService& rooms = *services().rooms;
    if (rooms.isInRoom()) rooms.callOthers(rematch::kView, rematch::kMethod, rematch::argsOf({m_round, rematch::Word::go}));
}
