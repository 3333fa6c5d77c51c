/*
 * Turns a tap on a line control into a request for the match: the control's "row,col" text is
 * checked, the cell goes from 0 to 1 and the draw flag for that direction is raised. Setting
 * isClick then blocks further taps; here only start() clears it.
 */
#include "core/TouchHandler.h"

#include <charconv>

#include "core/Tavo_Array.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "shell/SoundManager.h"

namespace {

bool parseInt(const std::string& s, std::size_t from, std::size_t to, int& out)
{
    // The number must fill the whole range, so "3x" and " 3" both fail.
    if (from >= to) return false;
    auto [p, ec] = std::from_chars(s.data() + from, s.data() + to, out);
    return ec == std::errc() && p == s.data() + to;
}

}  // namespace

void TouchHandler::start()
{
    // The player always opens the match.
    Tavo_Array::mTurn = PlayerTurn::player1;
    Tavo_Array::isClick = false;
    m_started = true;
}

bool TouchHandler::accept(const std::string& rc, int rows, int cols, int& row, int& col)
{
    // A tap at the wrong moment is ordinary play and is dropped silently; only a bad address is
    // logged.
    if (!m_started || Tavo_Array::mTurn != PlayerTurn::player1 || Tavo_Array::isClick) return false;
    auto comma = rc.find(',');
    if (comma == std::string::npos || !parseInt(rc, 0, comma, row) || !parseInt(rc, comma + 1, rc.size(), col) ||
        row < 0 || row >= rows || col < 0 || col >= cols) {
        if (services().log) services().log->error("TouchHandler: a line control carries the bad grid address '" + rc + "'");
        return false;
    }
    return true;
}

void TouchHandler::LineV(const std::string& rc)
{
    int r = 0, c = 0;
    // accept() must come first, since it fills r and c before they index the grid.
    if (!accept(rc, Tavo_Array::kBoxes, Tavo_Array::kDots, r, c) || Tavo_Array::LineV[r][c] != 0) return;
    Tavo_Array::LineV[r][c] = 1;
    Tavo_Array::drawLineV = true;
    Tavo_Array::isClick = true;
    if (SoundManager::instance) SoundManager::instance->ClickDrawLine();
}

void TouchHandler::LineH(const std::string& rc)
{
    int r = 0, c = 0;
    if (!accept(rc, Tavo_Array::kDots, Tavo_Array::kBoxes, r, c) || Tavo_Array::LineH[r][c] != 0) return;
    Tavo_Array::LineH[r][c] = 1;
    Tavo_Array::drawLineH = true;
    Tavo_Array::isClick = true;
    if (SoundManager::instance) SoundManager::instance->ClickDrawLine();
}
