#pragma once
#include <vector>

#include "core/board/Tavo_Array.h"
#include "platform/engine/Component.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Picture.h"

class GameHandler;
class Image;
class MatchHint;
class Node;
class Opponent;

// Undo against the computer: the control "Undo" takes back the player's last line and the
// computer's reply to it, with their boxes, scores and pictures, as the board stood just
// before that line. It works only on the player's turn with nothing moving on the board
// (no line being drawn, no box scoring, not paused, the match not over). A match with an
// undo in it posts no best score.
class MatchUndo : public Component {
public:
    MatchUndo(GameHandler& game, Opponent& computer);

    void start() override;
    void update() override;
    // It only follows the match's state, which changes in frames that run anyway.
    bool needsFrames() const override { return false; }

    // Whether an undo would be taken now.
    bool canUndo() const;
    // Takes the last line back; false (and nothing changes) when it may not.
    bool undo();
    // How many of the player's lines can still be taken back.
    std::size_t depth() const { return m_history.size(); }

    // The control; it shows dimmed while an undo would be refused.
    Image* mUndoButton = nullptr;
    // While this shows (the match is paused) nothing is taken back.
    Node* mPauseScreen = nullptr;
    // The hint's mark belongs to the board that was; it goes with an undo.
    MatchHint* mHint = nullptr;

private:
    // What one screen object shows.
    struct Look {
        Node* node = nullptr;
        Image* image = nullptr;
        bool active = false;
        Vec2 position{};
        Vec2 size{};
        PicturePtr picture;
    };
    struct Snapshot {
        Tavo_Array record;
        std::vector<Look> looks;
    };
    // Called just before the player's line is drawn.
    void remember();
    void collect(Node* node, std::vector<Look>& into) const;
    std::vector<Look> lookOfBoard() const;

    GameHandler& m_game;
    Opponent& m_computer;
    std::vector<Snapshot> m_history;
};
