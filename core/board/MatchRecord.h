#pragma once
#include <cstdint>

#include "core/board/Board.h"
#include "core/board/PlayerTurn.h"

// What every match keeps beside its board: the scores, whose turn it is, how many special
// markers are down, and the flags through which touch input hands a line to the match.
struct MatchRecord : Board {
    bool drawLineV = false;
    bool drawLineH = false;
    std::int32_t pCount = 0;
    bool isClick = false;
    std::int32_t score1 = 0;
    std::int32_t score2 = 0;
    PlayerTurn mTurn = PlayerTurn::player1;
    // The player asked for help (a hint) or took a line back in this match; it then posts
    // no best score.
    bool assisted = false;
};
