#pragma once

class Scene;
struct MatchRecords;

// The match of two people on one phone, "TwoPlayers": the offline match screen with the
// second player in the computer's seat. Both draw on the same board by touch or keys, each
// on their own turn, with the offline match's timer and rules; no hint, no undo.
void buildTwoPlayers(Scene& scene, MatchRecords& records);
