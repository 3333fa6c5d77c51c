#pragma once

class FacebookAndPlayFabManager;
class Scene;
class SoundManager;
struct Constant;
struct Tavo_Array_Multiplayer;

// Lays out the main menu "MainMenu": player badge, sound switch, title, play, share, the
// lower row of controls, the help panel and the no-connection popup.
void buildMainMenu(Scene& scene, Constant& constant, Tavo_Array_Multiplayer& online, SoundManager& sound,
                   FacebookAndPlayFabManager& social);
