#pragma once
#include "core/board/Tavo_Array.h"
#include "core/board/Tavo_Array_Multiplayer.h"

// The two match records of the app. Each lives for the whole run; the matches write them
// and the result screen reads whichever one holds the last result.
struct MatchRecords {
    Tavo_Array offline;
    Tavo_Array_Multiplayer online;
};
