#pragma once
#include <memory>

#include "ai/search/MoveChooser.h"
#include "platform/engine/Component.h"

struct Tavo_Array;
class Image;
class Opponent;
class Thinking;

// The hint of the offline match: on the person's turn, the control "ShowHint" marks the line
// the Expert level would draw there ("HintMark" over that line). The line is worked out
// away from the frame, with the computer's tables, and marked once it is known (a few
// frames at most). The mark goes as soon as a line is drawn or the turn passes. A match
// with a hint in it posts no best score.
class MatchHint : public Component {
public:
    MatchHint(Tavo_Array& record, Opponent& computer);
    ~MatchHint() override;

    // The mark over the hinted line: this thick, and this much longer than the line.
    static constexpr float kMarkThickness = 34;
    static constexpr float kMarkOverhang = 24;

    void start() override;
    void update() override;
    // It only follows the match's state, which changes in frames that run anyway, but for
    // the frames that work out a hinted line.
    bool needsFrames() const override { return m_asked; }

    // Asks for the line and marks it once known; does nothing while the person may not draw.
    void showHint();
    // The line marked, or -1 when none is.
    int shownLine() const { return m_line; }
    // Whether the hinted line is being worked out.
    bool working() const { return m_asked; }
    // Takes the mark away.
    void hide();

    Image* mHintMark = nullptr;
    Node* mHintButton = nullptr;
    // While this shows (the match is paused) there is no hint and no control for one.
    Node* mPauseScreen = nullptr;

private:
    bool paused() const;
    bool mayHint() const;
    void mark(int line);

    Tavo_Array& m_tavo;
    Opponent& m_computer;
    std::shared_ptr<Thinking> m_thinking;
    MoveChooser m_expert;
    int m_line = -1;
    bool m_asked = false;
    std::uint64_t m_askedOn = 0;  // the drawn lines the hint is worked out for
};
