#pragma once

class Component;
class SoundManager;

// The back key, as every screen reads it: the phone's back key, and on the desktop Escape,
// which stands in for it (the device reports both alike, so there is no platform test).
// While the key is held, screen asks to load the given screen and plays the click sound on
// sound (the world's sound player, as the screen's builder handed it down);
// it asks again on every frame the key stays down until the new screen has loaded.
// A press that a popup took (it closed) does not count. Returns whether the screen was left.
bool leaveOnBackKey(Component& screen, const char* sceneName, SoundManager& sound);
