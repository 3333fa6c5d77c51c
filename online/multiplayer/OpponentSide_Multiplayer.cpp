/*
 * Seats the opponent on the board and, for each line taken, draws it with its boxes before the
 * controller checks whether the match has ended.
 */
#include "online/multiplayer/OpponentSide_Multiplayer.h"

#include "core/board/Tavo_Array_Multiplayer.h"
#include "online/multiplayer/GameHandler_Multiplayer.h"

OpponentSide_Multiplayer::OpponentSide_Multiplayer(Tavo_Array_Multiplayer& record, GameHandler_Multiplayer& game)
    : BoardSide(record, otherSide(game.ownTurn()), game.matchEnding(), game.sound()), m_game(game)
{
    game.seatOpponent(*this);
}

void OpponentSide_Multiplayer::takeLine(Line line)
{
    drawRequestedLine(line);
    m_game.CheckWinOrLose();
}
