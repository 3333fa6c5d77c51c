#pragma once
#include <cstdint>
#include <string>

#include "core/PlayerTurn.h"

// One online match as this phone sees it: the same grids and codes as the offline record,
// plus the turn time, event code, chat pictures and the opponent's id that ride the state
// stream. One per process, kept across screens so the result screen can read the scores.
struct Tavo_Array_Multiplayer {
    using PlayerTurn = ::PlayerTurn;
    static constexpr int kDots = 6;
    static constexpr int kBoxes = kDots - 1;

    static inline bool drawLineV = false;
    static inline bool drawLineH = false;
    static inline std::int32_t pCount = 0;
    static inline bool isClick = false;
    // Turn time left (1 all, 0 none) of the phone whose turn it is.
    static inline float time_player1 = 1.0f;
    // Event code for the next stream update: 0 nothing, 3 my time ran out, 4 my turn is over.
    static inline std::int32_t sendAscliData = 0;
    static inline std::int32_t score1 = 0;
    static inline std::int32_t score2 = 0;
    static inline bool isFirst = false;
    static inline std::string Pid;
    // The opponent's social network id as received; "null" for a guest, empty before any.
    static inline std::string oppId;
    static inline std::int32_t chatID = 0;
    static inline std::int32_t oppChatID = 0;
    static inline PlayerTurn mTurn = PlayerTurn::player1;
    static inline std::int32_t LineV[kBoxes][kDots] = {};
    static inline std::int32_t LineH[kDots][kBoxes] = {};
    static inline std::int32_t Box[kBoxes][kBoxes] = {};
};
