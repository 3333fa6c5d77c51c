#pragma once
#include "core/match/ImageRow.h"

// One row of the board images as the computer player holds them: the same rows as the
// match's, since both sides draw on one board.
using OpponentObj = ImageRow;
