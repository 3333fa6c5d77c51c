#pragma once

class Scene;
class SoundManager;

// Lays out the room list "CustomMatchmakingLobby": the player's name, a new room's name, the
// scrolling list of open rooms, the panel inside a room with its players and start control,
// and the panel shown before the list and after closing it.
void buildCustomMatchmakingLobby(Scene& scene, SoundManager& sound);
