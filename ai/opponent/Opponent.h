#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ai/opponent/OpponentObj.h"
#include "ai/search/Level.h"
#include "core/match/BoardSide.h"

struct Tavo_Array;
class Image;
class Interstitial;
class MatchEnding;
class MoveChooser;

// The computer player of the offline match. It plays greedily with no look-ahead: take a
// box whenever one has three sides, else open a random untouched box on the side facing
// the emptiest neighbour, else play on the box with the fewest sides. It draws and scores
// through the same board side as the player, with its own pictures, and hands the turn back
// on its own.
class Opponent : public BoardSide {
public:
    Opponent(Tavo_Array& record, MatchEnding& ending);
    ~Opponent() override;

    // How the computer picks its lines. Normal is the greedy play above; the other levels
    // pick with a MoveChooser. Whatever the level, the line is drawn, scored and handed on
    // the same way and at the same times.
    void setLevel(Level level);
    Level level() const { return m_level; }
    // What each box is worth in this match, as the markers on the board say.
    BoxValues boxValues() const;

    void start() override;
    void update() override;

    // Board queries; they read the board and leave their last results in the scratch fields.
    bool checkLineNotDrawHor(int row, int col) const;
    bool checkLineNotDrawVer(int row, int col) const;
    int numberOfLineInBox(int row, int col);
    bool CheckThreeLineInBox(int row, int col);
    std::string boxCreateCheck();
    int getEmptyBoxCount();
    std::string minimumLineOnBox();
    int minimumLineOnBoxOnPos(int row, int col);
    int getFillCountHori() const;
    int getFillCountVer() const;

    Sequence gameLogic();
    bool checkLineDrawHor(int row, int col);
    bool checkLineDrawVer(int row, int col);

    Image* mSelBgP2 = nullptr;
    Interstitial* mIntersitital = nullptr;
    bool runAgain = true;
    std::string rc;

    // Scratch of the board queries.
    std::vector<std::string> value;
    int counter = 0;
    std::string str = "null";
    int num = 0;
    int min = 0;
    int tempMin = 0;
    std::array<int, 4> chota{};
    int pos = 0;

protected:
    // The computer hands the turn on as soon as its line shows, and may play again at once
    // after a vertical line and half a second after a horizontal one.
    double secondsBeforeTurn(LineKind) const override { return 0; }
    double secondsAfterTurn(LineKind kind) const override { return kind == LineKind::Horizontal ? 0.5 : 0; }
    void lineOver() override { runAgain = true; }
    void lineDrawn(Line) override;
    void showResult() override;

private:
    void decide();
    void decideByLevel();
    void drawSide(int row, int col, int side);
    int neighbourCount(int row, int col, int side);

    Tavo_Array& m_tavo;
    Level m_level = Level::Normal;
    std::unique_ptr<MoveChooser> m_chooser;
};
