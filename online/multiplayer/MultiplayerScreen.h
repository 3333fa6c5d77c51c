#pragma once

class FacebookAndPlayFabManager;
class Scene;
class SoundManager;
struct MatchRecords;

// Lays out the online match screen "Multiplayer": the board with its 60 line controls, this
// player's and the opponent's cards, the effects, the "Waiting" notice and the pause screen,
// and wires the online match, its touch input, turn timer and networked players to them,
// handing them the world's sound player and social manager.
void buildMultiplayer(Scene& scene, MatchRecords& records, SoundManager& sound, FacebookAndPlayFabManager& social);
