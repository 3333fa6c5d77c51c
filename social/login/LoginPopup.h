#pragma once

class MainMenu;
class Scene;

// Adds the popup that shows the login code and the address where the player approves it
// (login for devices: the desktop has no social network app), with its buttons: open the
// address in the browser, and cancel. MainMenu opens and closes it.
void addLoginPopup(Scene& scene, MainMenu& login);
