#include "ai/opponent/Opponent_Multiplayer.h"

#include "core/board/BoardRules.h"
#include "core/board/Tavo_Array_Multiplayer.h"

Opponent_Multiplayer::Opponent_Multiplayer(Tavo_Array_Multiplayer& record) : MoveChoice(record), m_online(record) {}

void Opponent_Multiplayer::update()
{
    if (m_online.mTurn != PlayerTurn::player2) return;
    decide(random());
}

bool Opponent_Multiplayer::checkLineDrawHor(int row, int col)
{
    m_online.LineH[row][col] = 1;
    drawLineHorizontal();
    return true;
}

bool Opponent_Multiplayer::checkLineDrawVer(int row, int col)
{
    m_online.LineV[row][col] = 1;
    drawLineVerticle();
    return true;
}

void Opponent_Multiplayer::drawLineHorizontal()
{
    for (int r = 0; r < Board::kDots; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            if (m_online.LineH[r][c] != 1) continue;
            if (Image* image = imageAt(lineHor, r, c)) image->setPicture(lineHorD);
            m_online.LineH[r][c] = 2;
            // Must come before the box check, which sets the turn back to player2 when this line
            // closed a box.
            m_online.mTurn = PlayerTurn::player1;
            checkBoxCompleteVerticle();
        }
}

void Opponent_Multiplayer::drawLineVerticle()
{
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kDots; ++c) {
            if (m_online.LineV[r][c] != 1) continue;
            if (Image* image = imageAt(lineVer, r, c)) image->setPicture(lineVerD);
            m_online.LineV[r][c] = 2;
            m_online.mTurn = PlayerTurn::player1;
            checkBoxCompleteVerticle();
        }
}

// Looks at all four sides of a box, so it serves horizontal lines too, and one call takes both
// boxes when a line closes two.
bool Opponent_Multiplayer::checkBoxCompleteVerticle()
{
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            if (m_online.Box[r][c] == 1 || !CheckValue(r, c)) continue;
            m_online.Box[r][c] = 1;
            if (Image* image = imageAt(mTavo, r, c)) image->setPicture(boxD);
            m_online.mTurn = PlayerTurn::player2;
        }
    return false;
}

bool Opponent_Multiplayer::CheckValue(int row, int col) const
{
    return boxClosed(m_online, row, col);
}
