#pragma once
#include <array>
#include <string>
#include <vector>

#include "ai/OpponentObj.h"
#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

class Image;
class Interstitial;
class Leaf_Animation;

// The computer player of the offline match. It plays greedily with no look-ahead: take a
// box whenever one has three sides, else open a random untouched box on the side facing
// the emptiest neighbour, else play on the box with the fewest sides. It draws, scores and
// hands the turn back on its own, sharing the board's images with the match.
class Opponent : public Component {
public:
    Opponent();

    void start() override;
    void update() override;

    // Board queries; they read the board and leave their last results in the scratch fields.
    bool checkLineNotDrawHor(int row, int col) const;
    bool checkLineNotDrawVer(int row, int col) const;
    int numberOfLineInBox(int row, int col);
    bool CheckThreeLineInBox(int row, int col);
    bool CheckValue(int row, int col) const;
    std::string boxCreateCheck();
    int getEmptyBoxCount();
    std::string minimumLineOnBox();
    int minimumLineOnBoxOnPos(int row, int col);
    int getFillCountHori() const;
    int getFillCountVer() const;

    Sequence gameLogic();
    bool checkLineDrawHor(int row, int col);
    bool checkLineDrawVer(int row, int col);
    void drawLineHorizontal();
    void drawLineVerticle();
    Sequence DrawHorizontalLine(Image* image);
    Sequence DrawVerticleLine(Image* image);
    bool checkBoxCompleteVerticle();
    Sequence DrawPoint(int num, int i, int j);
    Sequence DrawBoxBg(int i, int j, int number);
    void CheckWinOrLose();
    Sequence goingToOver();

    std::vector<OpponentObj> lineVer;
    std::vector<OpponentObj> lineHor;
    std::vector<OpponentObj> mTavo;
    // The computer's pictures for a drawn line and a taken box.
    PicturePtr lineVerD;
    PicturePtr lineHorD;
    PicturePtr boxD;
    PicturePtr boxBombMy;
    PicturePtr boxPowerMy;
    Leaf_Animation* leaf_Animation = nullptr;
    Image* fierFiles_Hor = nullptr;
    Image* fierFiles_Ver = nullptr;
    Image* CrackAnim = nullptr;
    Image* mSelBgP2 = nullptr;
    std::vector<Image*> mPower;
    std::vector<Node*> mPoint;
    Interstitial* mIntersitital = nullptr;
    bool boxMake = false;
    bool runAgain = true;
    bool isGoingOver = false;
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

private:
    void decide();
    void drawSide(int row, int col, int side);
    int neighbourCount(int row, int col, int side);
};
