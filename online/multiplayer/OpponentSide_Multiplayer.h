#pragma once
#include "core/match/BoardSide.h"

class GameHandler_Multiplayer;
struct Tavo_Array_Multiplayer;

// The opponent's seat on this phone's board in an online match, as the computer's side is in
// the offline one: the lines that the opponent's updates bring are drawn, and the boxes they
// close taken, through the same drawing path as this phone's own lines, in the opponent's box
// pictures. What the opponent's phone decides stays with it: its points and its turn arrive
// in its updates, so this seat adds no points and hands no turn on, and the controller ends
// the match when the seat took the last box.
class OpponentSide_Multiplayer : public BoardSide {
public:
    // Takes its seat at game, the controller of the same screen.
    OpponentSide_Multiplayer(Tavo_Array_Multiplayer& record, GameHandler_Multiplayer& game);

    // Draws a line of the opponent's that the stream has just marked requested (1) and takes
    // what it closes.
    void takeLine(Line line);

protected:
    double secondsBeforeTurn(LineKind) const override { return 0; }
    double secondsAfterTurn(LineKind) const override { return 0; }
    bool keepsScore() const override { return false; }
    bool decidesTurn() const override { return false; }
    // The controller looks for the end of the match once the line's boxes are taken.
    bool endsOnEachBox() const override { return false; }
    void showResult() override {}

private:
    GameHandler_Multiplayer& m_game;
};
