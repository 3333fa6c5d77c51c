#pragma once
#include <string>

#include "core/board/BoardRules.h"
#include "core/match/BoardSide.h"

struct Tavo_Array;
class Image;
class MatchEnding;

// The second person at a match of two on one phone. Its taps (and keys) reach it through
// the first player's touch input on its turn; it draws, takes and scores its lines with the
// second side's colours on the same board, with the same timing as the first player, and
// hands the turn back by the same rules.
class SecondPlayer : public BoardSide {
public:
    SecondPlayer(Tavo_Array& record, MatchEnding& ending);

    void update() override;
    // It only follows the turn, which changes in frames other components already run.
    bool needsFrames() const override { return false; }

    // A tap on a line on this side's turn, with the line's grid address "row,col": refused
    // while a line is being drawn, off its turn, or on a drawn line; otherwise drawn at once.
    void request(LineKind kind, const std::string& rc);

    // The turn highlight on this side's card.
    Image* mSelBgP2 = nullptr;

protected:
    double secondsBeforeTurn(LineKind) const override { return 2.0; }
    void turnDecided() override;
    double secondsAfterTurn(LineKind) const override { return 0; }
    void showResult() override;

private:
    Tavo_Array& m_tavo;
};
