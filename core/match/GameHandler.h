#pragma once
#include <functional>

#include "core/match/BoardSide.h"
#include "core/match/MatchEnding.h"

class FacebookAndPlayFabManager;
class SoundManager;
struct Tavo_Array;
class Image;
class Text;
class TimeManager;

// Runs the offline match screen: sets the board up with its special boxes, draws the
// player's lines, takes and scores the boxes they close, shows turns, scores and timers,
// and ends the match when the board is full, a timer runs dry or the player leaves.
class GameHandler : public BoardSide {
public:
    // sound and social: the world's sound player and social manager.
    GameHandler(Tavo_Array& record, SoundManager& sound, FacebookAndPlayFabManager& social);

    void start() override;
    void update() override;
    // Paused (game time stands still), the match only answers input: no frames of its own.
    bool needsFrames() const override;

    void SetPower();
    void gameLogic();
    void onPause();
    void onResume();
    // The forfeit: the player gives up (or a timer ran dry) and scores nothing.
    void LeaveRoom();
    // Ends the match with the side whose timer ran dry losing its points.
    void LeaveRoomOver();

    // The one ending of this match; the computer's path ends the match through it too.
    MatchEnding& matchEnding() { return m_matchEnding; }
    Tavo_Array& record() { return m_tavo; }

    Image* mSelBgP1 = nullptr;
    Image* mPlayerAvtar = nullptr;
    Text* mPlayerName = nullptr;
    Text* mOppName = nullptr;
    Text* mTex_ScoreP1 = nullptr;
    Text* mTex_ScoreP2 = nullptr;
    TimeManager* timeManager = nullptr;
    Node* mPauseScreen = nullptr;
    // Called on the frame a line the player asked for is about to be drawn, with the board
    // still as it stood before it (the asked line is marked requested); undo keeps it.
    std::function<void()> beforePlayersLine;

protected:
    double secondsBeforeTurn(LineKind) const override { return 2.0; }
    void turnDecided() override;
    double secondsAfterTurn(LineKind) const override { return 0; }
    void showResult() override;

private:
    void startOnCleanBoard();
    void showPauseScreen(bool show);
    // The way out to the result screen that every ending shares.
    void toResultScreen(int leaveRoom, bool sendFirst);

    MatchEnding m_matchEnding;
    bool m_paused = false;
    Tavo_Array& m_tavo;
    FacebookAndPlayFabManager& m_social;
};
