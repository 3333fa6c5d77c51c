#pragma once

class Scene;
class SoundManager;
struct DelayStartSettings;

// Lays out the random matchmaking screen "DelayStartMenuDemo": the search card with its
// status, the start and cancel controls, and wires the connection, the search and the move
// to the waiting room.
void buildDelayStartMenuDemo(Scene& scene, const DelayStartSettings& settings, SoundManager& sound);
