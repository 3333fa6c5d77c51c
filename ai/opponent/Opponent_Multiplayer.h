#pragma once
#include <vector>

#include "ai/opponent/MoveChoice.h"
#include "ai/opponent/OpponentObj.h"
#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

struct Tavo_Array_Multiplayer;

// A computer player on the online board: whenever it is present and enabled on a screen
// and the online turn is player2, it draws one line a frame with the offline computer's
// move choice, takes what the line closes and hands the turn on at once. It keeps no score
// and tells the state stream nothing. No screen carries it; a scene may add it.
class Opponent_Multiplayer : public Component, public MoveChoice {
public:
    explicit Opponent_Multiplayer(Tavo_Array_Multiplayer& record);

    // Every frame: one move while the online turn is player2.
    void update() override;

    bool checkLineDrawHor(int row, int col) override;
    bool checkLineDrawVer(int row, int col) override;
    // Draws every requested line of its kind and takes what it completed.
    void drawLineHorizontal();
    void drawLineVerticle();
    // Takes every box whose four sides are drawn; the result means nothing.
    bool checkBoxCompleteVerticle();
    // All four sides of box (row, col) are drawn.
    bool CheckValue(int row, int col) const;

    std::vector<OpponentObj> lineVer;
    std::vector<OpponentObj> lineHor;
    std::vector<OpponentObj> mTavo;
    PicturePtr lineVerD;
    PicturePtr lineHorD;
    PicturePtr boxD;

private:
    Tavo_Array_Multiplayer& m_online;
};
