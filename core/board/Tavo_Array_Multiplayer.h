#pragma once
#include <cstdint>
#include <string>

#include "core/board/MatchRecord.h"

// One online match as this phone sees it: the same grids and codes as the offline record,
// plus the turn time, event code, chat pictures and the opponent's id that ride the state
// stream. The app keeps one for the whole run, so the result screen can read the scores.
struct Tavo_Array_Multiplayer : MatchRecord {
    using PlayerTurn = ::PlayerTurn;

    // Turn time left (1 all, 0 none) of the phone whose turn it is.
    float time_player1 = 1.0f;
    // Event code for the next stream update: 0 nothing, 3 my time ran out, 4 my turn is over.
    std::int32_t sendAscliData = 0;
    bool isFirst = false;
    std::string Pid;
    // The opponent's social network id as received; "null" for a guest, empty before any.
    std::string oppId;
    std::int32_t chatID = 0;
    std::int32_t oppChatID = 0;
};
