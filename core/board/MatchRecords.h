#pragma once
#include "core/board/Tavo_Array.h"
#include "core/board/Tavo_Array_Multiplayer.h"
#include "core/board/MatchHistory.h"

// The two match records of the app. Each lives for the whole run; the matches write them
// and the result screen reads whichever one holds the last result.
struct MatchRecords {
    Tavo_Array offline;
    Tavo_Array_Multiplayer online;
    // The last matches, for the review, and the one being played now.
    MatchHistory history;
};
