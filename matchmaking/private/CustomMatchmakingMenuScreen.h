#pragma once

class Scene;
class SoundManager;

// Lays out the private-room screen "CustomMatchmakingMenuDemo": connecting, the create and
// join choices, the room code with its share control, the code input, the connection-lost
// layer, and wires the connection, the private room and the move to the online match.
void buildCustomMatchmakingMenuDemo(Scene& scene, SoundManager& sound);
