#pragma once

class FacebookAndPlayFabManager;
class Scene;
class SoundManager;
struct MatchRecords;

// Lays out the offline match screen "SampleScene": the board with its 60 line controls,
// both players' cards with names, scores and timer bars, the effects and the pause screen,
// and wires the match, touch input and turn timer to them, handing them the world's sound
// player and social manager. The computer player takes its
// seat afterwards (seatOpponent).
void buildSampleScene(Scene& scene, MatchRecords& records, SoundManager& sound, FacebookAndPlayFabManager& social);
