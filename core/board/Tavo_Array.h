#pragma once
#include "core/board/MatchRecord.h"

// The offline match as the whole app sees it: both line grids, the boxes, the scores, whose
// turn it is and the flags through which touch input, the match and the computer hand work
// to each other. The app keeps one for the whole run; the result screen clears it for the
// next match.
struct Tavo_Array : MatchRecord {};
