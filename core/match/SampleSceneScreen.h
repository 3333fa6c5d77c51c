#pragma once

class Scene;
struct MatchRecords;

// Lays out the offline match screen "SampleScene": the board with its 60 line controls,
// both players' cards with names, scores and timer bars, the effects and the pause screen,
// and wires the match, touch input and turn timer to them. The computer player takes its
// seat afterwards (seatOpponent).
void buildSampleScene(Scene& scene, MatchRecords& records);
