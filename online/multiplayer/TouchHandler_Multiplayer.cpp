/*
 * Checks a tap against the drawing flags, the room, the turn and the board, in that order, then
 * marks the line's cell in the shared record and raises the flag of its kind. A tap that fails a
 * check changes nothing in the record.
 */
#include "online/multiplayer/TouchHandler_Multiplayer.h"

#include "common/SoundManager.h"
#include "core/board/Tavo_Array_Multiplayer.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/rooms/RoomService.h"

void TouchHandler_Multiplayer::start()
{
    m_online.drawLineV = false;
    m_online.drawLineH = false;
    m_started = true;
}

void TouchHandler_Multiplayer::request(LineKind kind, const std::string& rc)
{
    // Either flag holds back both kinds, so a tap on a horizontal line is dropped while a vertical
    // one is being drawn.
    if (!m_started || m_online.drawLineV || m_online.drawLineH) return;
    // Out of the room (this phone's own connection is being restored) the phone does not know
    // its role, and a tap there could take the opponent's turn.
    RoomService& rooms = *services().rooms;
    if (!rooms.isInRoom()) return;
    const bool master = rooms.isMasterClient();
    // The room master plays as player1, the other phone as player2.
    const PlayerTurn own = master ? PlayerTurn::player1 : PlayerTurn::player2;
    if (m_online.mTurn != own) return;

    const bool vertical = kind == LineKind::Vertical;
    Line line;
    if (!readGridAddress(rc, kind, line)) {
        services().log->error("TouchHandler_Multiplayer: a line control carries the bad grid address '" + rc + "'");
        return;
    }
    if (!lineFree(m_online, line)) return;
    lineValue(m_online, line) = 1;
    (vertical ? m_online.drawLineV : m_online.drawLineH) = true;
    m_online.isClick = true;
    m_sound.ClickDrawLine();
}

void TouchHandler_Multiplayer::LineV(const std::string& rc)
{
    request(LineKind::Vertical, rc);
}

void TouchHandler_Multiplayer::LineH(const std::string& rc)
{
    request(LineKind::Horizontal, rc);
}
