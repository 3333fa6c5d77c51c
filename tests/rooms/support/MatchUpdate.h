#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One update of the online match's state stream, in the order the match writes it: score,
// user id, chat picture, line message, event code, turn time, whether the writer is paused
// (0 or 1), and from the room master the 25 box values.
struct MatchUpdate {
    std::int32_t score = 0;
    std::string userId = "null";
    std::int32_t chat = 0;
    std::string lineMessage = "null";
    std::int32_t eventCode = 0;
    float turnTime = 0;
    std::vector<std::int32_t> boxes;  // empty, or 25 values row by row
    // Written after the turn time and before the boxes; last here so that older initialisers
    // keep their meaning.
    std::int32_t paused = 0;
};
