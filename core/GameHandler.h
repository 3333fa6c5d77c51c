#pragma once
#include <vector>

#include "core/ImageRow.h"
#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

class Image;
class Leaf_Animation;
class Text;
class TimeManager;

// Runs the offline match screen: sets the board up with its special boxes, draws the
// player's lines, takes and scores the boxes they close, shows turns, scores and timers,
// and ends the match when the board is full, a timer runs dry or the player leaves.
class GameHandler : public Component {
public:
    void start() override;
    void update() override;

    void SetPower();
    void gameLogic();
    void onPause();
    void onResume();
    // The forfeit: the player gives up (or a timer ran dry) and scores nothing.
    void LeaveRoom();
    // Ends the match with the side whose timer ran dry losing its points.
    void LeaveRoomOver();

    void drawLineVerticle();
    void drawLineHorizontal();
    void checkBoxCompleteVerticle();
    bool CheckValue(int row, int col) const;
    void CheckWinOrLose();

    Sequence DrawVerticleLine(Image* image);
    Sequence DrawHorizontalLine(Image* image);
    Sequence DrawPoint(int num, int i, int j);
    Sequence DrawBoxBg(int i, int j, int number);
    Sequence goingToOver();

    // The board's images, indexed like LineV, LineH and Box; shared with the computer.
    std::vector<ImageRow> lineVer;
    std::vector<ImageRow> lineHor;
    std::vector<ImageRow> mTavo;
    // The player's pictures for a drawn line and a taken box.
    PicturePtr lineVerD;
    PicturePtr lineHorD;
    PicturePtr boxD;
    PicturePtr boxPowerMy;
    PicturePtr boxBombMy;
    Leaf_Animation* leaf_Animation = nullptr;
    Image* fierFiles_Ver = nullptr;
    Image* fierFiles_Hor = nullptr;
    Image* CrackAnim = nullptr;
    // Special-box markers in row-major order of their boxes: the first marks the bomb.
    std::vector<Image*> mPower;
    // Point badges: +1, -1, +2.
    std::vector<Node*> mPoint;
    bool boxMake = false;
    bool isGoingOver = false;

    Image* mSelBgP1 = nullptr;
    Image* mPlayerAvtar = nullptr;
    Text* mPlayerName = nullptr;
    Text* mOppName = nullptr;
    Text* mTex_ScoreP1 = nullptr;
    Text* mTex_ScoreP2 = nullptr;
    TimeManager* timeManager = nullptr;
    Node* mPauseScreen = nullptr;

private:
    void startOnCleanBoard();
    void showPauseScreen(bool show);
    void endMatch(int leaveRoom);
    bool m_resultRequested = false;
};
