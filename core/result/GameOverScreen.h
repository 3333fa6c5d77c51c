#pragma once

class FacebookAndPlayFabManager;
class Scene;
class SoundManager;
struct MatchRecords;

// Lays out the result screen "GameOver": the banners, both scores, the celebration and the
// menu and rating controls, and wires the result component to them.
void buildGameOver(Scene& scene, MatchRecords& records, SoundManager& sound, FacebookAndPlayFabManager& social);
