#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/board/BoardRules.h"
#include "core/match/ImageRow.h"
#include "platform/engine/Component.h"
#include "platform/engine/Key.h"

class Image;
class Node;

// Play by keyboard: the arrow keys move a focus over the board's lines and Enter or Space
// asks for the focused line exactly as a tap on it would, so touch input decides whether
// it is drawn (the player's turn, nothing being drawn, the line free). The focus shows from
// the first key pressed on; that first key only shows it.
class KeyboardFocus : public Component {
public:
    using LineTap = std::function<void(const std::string& rc)>;
    KeyboardFocus(LineTap lineV, LineTap lineH);

    void update() override;
    // It only follows the keys, which come with frames of their own.
    bool needsFrames() const override { return false; }

    // Where an arrow key takes the focus from a line. Left and Right walk along a row of
    // lines; Up and Down step between the rows of horizontal and vertical lines, to the
    // line below or above the focused one's left end (a horizontal line) or to the one
    // right of the focused one's middle (a vertical line). At the board's edge it stays.
    static Line step(Line from, Key key);

    Line focused() const { return m_line; }
    bool shown() const { return m_shown; }

    // The line images, indexed like LineV and LineH: the focus is laid over them.
    std::vector<ImageRow> lineVer;
    std::vector<ImageRow> lineHor;
    // The focus frame, drawn above the lines.
    Image* mFocus = nullptr;
    // While any of these shows (the pause screen, a waiting card, the chat window) keys do nothing.
    std::vector<Node*> mCovers;

private:
    void place();

    LineTap m_lineV;
    LineTap m_lineH;
    // The middle of the board to start with.
    Line m_line{LineKind::Horizontal, 2, 2};
    bool m_shown = false;
};
