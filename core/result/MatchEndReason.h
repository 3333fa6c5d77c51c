#pragma once

class SettingsStore;

// What ended a match, when it was not the last box. The match screens write it to the
// settings store together with "Version" and "LeaveRoom", at the moment they leave for the
// result screen; the result screen reads it once (and clears it) to say why in one line.
enum class MatchEndReason {
    LastBox = 0,             // the board was filled (or nothing was said)
    YourTimeRanOut = 1,
    OpponentTimeRanOut = 2,
    OpponentLeft = 3,
    YouLeft = 4,
    ConnectionLost = 5,      // this phone lost the room and could not get back in
};

// Writes the reason of the match now ending.
void recordMatchEnd(SettingsStore& settings, MatchEndReason reason);
// Reads the reason of the last match and clears it, so a later result cannot show it again.
// An unknown stored number reads as LastBox.
MatchEndReason takeMatchEnd(SettingsStore& settings);
// The result screen's line for it; empty for LastBox.
const char* matchEndLine(MatchEndReason reason);
