#pragma once
#include <cstdint>

// The lines and boxes of one board, as both match records hold them.
//
// Line cells: 0 free, 1 requested, 2 drawn. Box cells: 0 open, 1 taken, 2 or 3 an open
// special box (which one is the bomb follows from the marker order, not from 2 or 3).
struct Board {
    static constexpr int kDots = 6;
    static constexpr int kBoxes = kDots - 1;

    // LineV[r][c]: from dot (r, c) down to dot (r+1, c).
    std::int32_t LineV[kBoxes][kDots] = {};
    // LineH[r][c]: from dot (r, c) right to dot (r, c+1).
    std::int32_t LineH[kDots][kBoxes] = {};
    std::int32_t Box[kBoxes][kBoxes] = {};
};
