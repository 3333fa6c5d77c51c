#pragma once

class FacebookAndPlayFabManager;
class Scene;
class SoundManager;
struct DelayStartSettings;

// Lays out the waiting room "DelayStartWaitingRoomDemo": the player's card, the search strip
// where the opponent appears, the player count and the countdown, and the cancel control.
void buildDelayStartWaitingRoomDemo(Scene& scene, const DelayStartSettings& settings, SoundManager& sound,
                                    FacebookAndPlayFabManager& social);
