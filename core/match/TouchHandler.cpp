#include "core/match/TouchHandler.h"

#include <charconv>

#include "core/board/BoardRules.h"
#include "core/board/Tavo_Array.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "common/SoundManager.h"

namespace {

bool parseInt(const std::string& s, std::size_t from, std::size_t to, int& out)
{
    if (from >= to) return false;
    auto [p, ec] = std::from_chars(s.data() + from, s.data() + to, out);
    return ec == std::errc() && p == s.data() + to;
}

}  // namespace

void TouchHandler::start()
{
    // The player always opens the match.
    m_tavo.mTurn = PlayerTurn::player1;
    m_tavo.isClick = false;
    m_started = true;
}

bool TouchHandler::accept(const std::string& rc, int rows, int cols, int& row, int& col)
{
    if (!m_started || m_tavo.mTurn != PlayerTurn::player1 || m_tavo.isClick) return false;
    auto comma = rc.find(',');
    if (comma == std::string::npos || !parseInt(rc, 0, comma, row) || !parseInt(rc, comma + 1, rc.size(), col) ||
        row < 0 || row >= rows || col < 0 || col >= cols) {
        services().log->error("TouchHandler: a line control carries the bad grid address '" + rc + "'");
        return false;
    }
    return true;
}

void TouchHandler::request(LineKind kind, const std::string& rc)
{
    const bool vertical = kind == LineKind::Vertical;
    int r = 0, c = 0;
    if (!accept(rc, vertical ? Board::kBoxes : Board::kDots, vertical ? Board::kDots : Board::kBoxes, r, c)) return;
    const Line line{kind, r, c};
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
