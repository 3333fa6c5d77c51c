/*
 * Claims the line a player taps on the offline board. LineV and LineH pass the grid address to
 * request, which gives it to secondPlayer on player2's turn if that callback is set; otherwise
 * accept checks turn and address, and the line is marked in m_tavo with isClick raised. While
 * isClick stays true, accept refuses further taps.
 */
#include "core/match/TouchHandler.h"

#include "core/board/BoardRules.h"
#include "core/board/Tavo_Array.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "common/SoundManager.h"

void TouchHandler::start()
{
    // The player always opens the match.
    m_tavo.mTurn = PlayerTurn::player1;
    m_tavo.isClick = false;
    m_started = true;
}

bool TouchHandler::accept(const std::string& rc, LineKind kind, Line& line)
{
    if (!m_started || m_tavo.mTurn != PlayerTurn::player1 || m_tavo.isClick) return false;
    if (!readGridAddress(rc, kind, line)) {
        services().log->error("TouchHandler: a line control carries the bad grid address '" + rc + "'");
        return false;
    }
    return true;
}

void TouchHandler::request(LineKind kind, const std::string& rc)
{
    if (secondPlayer && m_started && m_tavo.mTurn == PlayerTurn::player2) {
        secondPlayer(kind, rc);
        return;
    }
    const bool vertical = kind == LineKind::Vertical;
    Line line;
    if (!accept(rc, kind, line)) return;
    // A tap on a taken line ends here with isClick still false, so the player can tap again.
    if (!lineFree(m_tavo, line)) return;
    lineValue(m_tavo, line) = 1;
    (vertical ? m_tavo.drawLineV : m_tavo.drawLineH) = true;
    m_tavo.isClick = true;
    SoundManager::instance->ClickDrawLine();
}

void TouchHandler::LineV(const std::string& rc)
{
    request(LineKind::Vertical, rc);
}

void TouchHandler::LineH(const std::string& rc)
{
    request(LineKind::Horizontal, rc);
}
