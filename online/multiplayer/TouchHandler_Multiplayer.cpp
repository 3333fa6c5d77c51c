#include "online/multiplayer/TouchHandler_Multiplayer.h"

#include <charconv>

#include "common/SoundManager.h"
#include "core/board/Tavo_Array_Multiplayer.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/rooms/RoomService.h"

namespace {

bool parseInt(const std::string& s, std::size_t from, std::size_t to, int& out)
{
    if (from >= to) return false;
    auto [p, ec] = std::from_chars(s.data() + from, s.data() + to, out);
    return ec == std::errc() && p == s.data() + to;
}

}  // namespace

void TouchHandler_Multiplayer::start()
{
    m_online.drawLineV = false;
    m_online.drawLineH = false;
    m_started = true;
}

void TouchHandler_Multiplayer::request(LineKind kind, const std::string& rc)
{
    if (!m_started || m_online.drawLineV || m_online.drawLineH) return;
    const bool master = services().rooms->isMasterClient();
    const PlayerTurn own = master ? PlayerTurn::player1 : PlayerTurn::player2;
    if (m_online.mTurn != own) return;

    const bool vertical = kind == LineKind::Vertical;
    const int rows = vertical ? Board::kBoxes : Board::kDots;
    const int cols = vertical ? Board::kDots : Board::kBoxes;
    int row = 0, col = 0;
    const auto comma = rc.find(',');
    if (comma == std::string::npos || !parseInt(rc, 0, comma, row) || !parseInt(rc, comma + 1, rc.size(), col) ||
        row < 0 || row >= rows || col < 0 || col >= cols) {
        services().log->error("TouchHandler_Multiplayer: a line control carries the bad grid address '" + rc + "'");
        return;
    }
    const Line line{kind, row, col};
    if (!lineFree(m_online, line)) return;
    lineValue(m_online, line) = 1;
    (vertical ? m_online.drawLineV : m_online.drawLineH) = true;
    m_online.isClick = true;
    SoundManager::instance->ClickDrawLine();
}

void TouchHandler_Multiplayer::LineV(const std::string& rc)
{
    request(LineKind::Vertical, rc);
}

void TouchHandler_Multiplayer::LineH(const std::string& rc)
{
    request(LineKind::Horizontal, rc);
}
