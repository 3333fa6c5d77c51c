#pragma once

class Scene;

// Lays out the main menu "MainMenu": player badge, sound switch, title, play, share, the
// lower row of controls, the help panel and the no-connection popup.
void buildMainMenu(Scene& scene);
