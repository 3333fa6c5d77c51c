#pragma once
#include <random>

#include "core/board/Board.h"

// A fresh board with the four special boxes at random places, the way a match lays them
// out (the first in reading order becomes the bomb): for trying the levels on many games.
inline Board boardWithRandomSpecials(std::mt19937& rng)
{
    Board board;
    std::uniform_int_distribution<int> pick(0, Board::kBoxes * Board::kBoxes - 1);
    for (int placed = 0; placed < 4;) {
        const int b = pick(rng);
        auto& cell = board.Box[b / Board::kBoxes][b % Board::kBoxes];
        if (cell != 0) continue;
        cell = placed == 0 ? 2 : 3;
        ++placed;
    }
    return board;
}
