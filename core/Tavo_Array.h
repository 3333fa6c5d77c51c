#pragma once
#include <cstdint>

#include "core/PlayerTurn.h"

// The offline match as the whole app sees it: both line grids, the boxes, the scores, whose
// turn it is and the flags through which touch input, the match and the computer hand work
// to each other. It lives for the whole run; the result screen clears it for the next match.
//
// Line cells: 0 free, 1 requested, 2 drawn. Box cells: 0 open, 1 taken, 2 or 3 an open
// special box (which one is the bomb follows from the marker order, not from 2 or 3).
struct Tavo_Array {
    static constexpr int kDots = 6;
    static constexpr int kBoxes = kDots - 1;

    static inline bool drawLineV = false;
    static inline bool drawLineH = false;
    static inline std::int32_t pCount = 0;
    static inline bool isClick = false;
    static inline std::int32_t score1 = 0;
    static inline std::int32_t score2 = 0;
    static inline PlayerTurn mTurn = PlayerTurn::player1;
    // LineV[r][c]: from dot (r, c) down to dot (r+1, c).
    static inline std::int32_t LineV[kBoxes][kDots] = {};
    // LineH[r][c]: from dot (r, c) right to dot (r, c+1).
    static inline std::int32_t LineH[kDots][kBoxes] = {};
    static inline std::int32_t Box[kBoxes][kBoxes] = {};
};
