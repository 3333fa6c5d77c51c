#pragma once
#include <algorithm>
#include <random>
#include <vector>

#include "ai/search/RandomBoards.h"
#include "ai/search/SearchBoard.h"
#include "core/board/BoardRules.h"

// A position with `left` free lines: the special boxes laid out as a match lays them, then
// lines drawn in a random order from a fresh board.
inline SearchBoard scatteredEndgame(unsigned seed, int left)
{
    std::mt19937 rng(seed);
    Board board = boardWithRandomSpecials(rng);
    SearchBoard s(board, boxValuesOf(board), PlayerTurn::player1);
    std::vector<int> order(SearchBoard::kLines);
    for (int i = 0; i < SearchBoard::kLines; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (int i = 0; i < SearchBoard::kLines - left; ++i) s.play(order[static_cast<std::size_t>(i)]);
    return s;
}
