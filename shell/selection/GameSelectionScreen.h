#pragma once

class FacebookAndPlayFabManager;
class Scene;
class SoundManager;

// Lays out the mode selection "GameSelection": the player's badge and one card per way to play.
void buildGameSelection(Scene& scene, SoundManager& sound, FacebookAndPlayFabManager& social);
