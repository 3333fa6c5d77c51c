#pragma once

class Engine;

// Registers every screen of the game with the engine, in load-index order.
void registerGameScreens(Engine& engine);
