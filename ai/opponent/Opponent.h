#pragma once
#include <cstdint>
#include <memory>
#include <random>

#include "ai/opponent/MoveChoice.h"
#include "ai/opponent/OpponentObj.h"
#include "ai/search/Level.h"
#include "core/match/BoardSide.h"

struct Tavo_Array;
class Image;
class Interstitial;
class MatchEnding;
class MoveChooser;
class Thinking;
struct MoveChooserTables;

// The computer player of the offline match. At the Normal level it plays greedily with no
// look-ahead (see MoveChoice), ten seconds into each of its turns. It draws and scores
// through the same board side as the player, with its own pictures, and hands the turn
// back on its own.
class Opponent : public BoardSide, public MoveChoice {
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
    // Where this match's moves are worked out, and the tables they keep: shared with the
    // hint, so a match holds one set whoever asks.
    const std::shared_ptr<Thinking>& thinking() const { return m_thinking; }
    const std::shared_ptr<MoveChooserTables>& searchTables() const { return m_tables; }
    // Whether the computer is working out its move.
    bool deciding() const;

    void start() override;
    void update() override;
    // Paused (no game time), the computer has nothing to do until the match resumes.
    bool needsFrames() const override;

    Sequence gameLogic();
    bool checkLineDrawHor(int row, int col) override;
    bool checkLineDrawVer(int row, int col) override;

    Image* mSelBgP2 = nullptr;
    Interstitial* mIntersitital = nullptr;
    bool runAgain = true;

protected:
    // The computer hands the turn on as soon as its line shows, and may play again at once
    // after a vertical line and half a second after a horizontal one.
    double secondsBeforeTurn(LineKind) const override { return 0; }
    double secondsAfterTurn(LineKind kind) const override { return kind == LineKind::Horizontal ? 0.5 : 0; }
    void lineOver() override { runAgain = true; }
    void lineDrawn(Line) override;
    void showResult() override;

private:
    // The greedy choice of MoveChoice at the Normal level, else the level's chooser.
    void decide();
    void decideByLevel();
    // Draws the line the level worked out, once it is known.
    void playWhenDecided();

    Tavo_Array& m_tavo;
    Level m_level = Level::Normal;
    std::shared_ptr<MoveChooserTables> m_tables;
    std::unique_ptr<MoveChooser> m_chooser;
    std::shared_ptr<Thinking> m_thinking;
    // The level's random choices, seeded at each move from the match's seed (drawn from
    // the game's generator when the level is set) and the board: the move may be worked
    // out away from the frame, where the game's own generator is not to be touched, and it
    // must not depend on the frame it was asked in.
    std::mt19937 m_moveRandom;
    std::uint32_t m_matchSeed = 0;
    std::uint64_t m_decidingOn = 0;  // the drawn lines the move is worked out for
};
