/*
 * Turns key presses into a focus that walks over the board's lines and into taps on the focused
 * one. Each update moves the focus through step, or passes the line's address to the callback of
 * its orientation, and then place lays the frame over that line's image. Without a frame or an
 * image the focus still moves, but nothing shows it.
 */
#include "core/match/KeyboardFocus.h"

#include <algorithm>

#include "core/board/Board.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"

namespace {

// The frame stands this far outside the drawn line on every side.
constexpr float kAlong = 120;
constexpr float kAcross = 44;

}  // namespace

KeyboardFocus::KeyboardFocus(LineTap lineV, LineTap lineH) : m_lineV(std::move(lineV)), m_lineH(std::move(lineH)) {}

Line KeyboardFocus::step(Line from, Key key)
{
    const int lastBox = Board::kBoxes - 1;
    const int lastDot = Board::kDots - 1;
    Line to = from;
    if (from.kind == LineKind::Horizontal) {
        // Horizontal lines: rows 0..5, columns 0..4.
        switch (key) {
        case Key::Left: to.col = std::max(0, from.col - 1); break;
        case Key::Right: to.col = std::min(lastBox, from.col + 1); break;
        case Key::Down:
            // Horizontal (2,2) leads to vertical (2,2), which hangs from its left dot; row 5 has
            // no vertical line below it, so the focus stays.
            if (from.row < lastDot) to = {LineKind::Vertical, from.row, from.col};
            break;
        case Key::Up:
            if (from.row > 0) to = {LineKind::Vertical, from.row - 1, from.col};
            break;
        default: break;
        }
    } else {
        // Vertical lines: rows 0..4, columns 0..5.
        switch (key) {
        case Key::Left: to.col = std::max(0, from.col - 1); break;
        case Key::Right: to.col = std::min(lastDot, from.col + 1); break;
        // No row check is needed: a vertical row is at most 4, so row + 1 is at most 5. Column 5
        // has no horizontal line starting there, so it falls back to 4.
        case Key::Down: to = {LineKind::Horizontal, from.row + 1, std::min(lastBox, from.col)}; break;
        case Key::Up: to = {LineKind::Horizontal, from.row, std::min(lastBox, from.col)}; break;
        default: break;
        }
    }
    return to;
}

void KeyboardFocus::place()
{
    if (!mFocus) return;
    const bool horizontal = m_line.kind == LineKind::Horizontal;
    Image* line = imageAt(horizontal ? lineHor : lineVer, m_line.row, m_line.col);
    if (!line) return;
    mFocus->setWorldPosition(line->worldPosition());
    mFocus->size = horizontal ? Vec2{kAlong, kAcross} : Vec2{kAcross, kAlong};
    mFocus->setActive(m_shown);
}

void KeyboardFocus::update()
{
    for (const Node* cover : mCovers)
        if (cover && cover->activeInHierarchy()) return;
    const Engine& keys = engine();
    const Key all[] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::Enter, Key::Space};
    for (Key key : all) {
        if (!keys.keyPressed(key)) continue;
        if (!m_shown) {
            // The first key only shows where the focus is.
            m_shown = true;
            // Leaving the loop also drops other keys pressed in this frame, while place still runs
            // and shows the frame.
            break;
        }
        if (key == Key::Enter || key == Key::Space) {
            const std::string rc = std::to_string(m_line.row) + "," + std::to_string(m_line.col);
            if (m_line.kind == LineKind::Vertical) m_lineV(rc);
            else m_lineH(rc);
        } else {
            m_line = step(m_line, key);
        }
    }
    place();
}
