#pragma once
#include "ai/search/MoveChooser.h"
#include "platform/engine/Component.h"

struct Tavo_Array;
class Image;
class Opponent;

// The hint of the offline match: on the person's turn, the control "ShowHint" marks the line
// the Expert level would draw there ("HintMark" over that line). The mark goes as soon as
// a line is drawn or the turn passes. A match with a hint in it posts no best score.
class MatchHint : public Component {
public:
    MatchHint(Tavo_Array& record, Opponent& computer);

    // The mark over the hinted line: this thick, and this much longer than the line.
    static constexpr float kMarkThickness = 34;
    static constexpr float kMarkOverhang = 24;

    void start() override;
    void update() override;
    // It only follows the match's state, which changes in frames that run anyway.
    bool needsFrames() const override { return false; }

    // Marks the line; does nothing while the person may not draw.
    void showHint();
    // The line marked, or -1 when none is.
    int shownLine() const { return m_line; }
    // Takes the mark away.
    void hide();

    Image* mHintMark = nullptr;
    Node* mHintButton = nullptr;
    // While this shows (the match is paused) there is no hint and no control for one.
    Node* mPauseScreen = nullptr;

private:
    bool paused() const;

    Tavo_Array& m_tavo;
    Opponent& m_computer;
    MoveChooser m_expert;
    int m_line = -1;
};
