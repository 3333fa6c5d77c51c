#pragma once
#include "common/Constant.h"
#include "common/FacebookAndPlayFabManager.h"
#include "common/SoundManager.h"
#include "core/board/MatchRecords.h"

class Engine;

// Everything of the game that lives for the whole run: the two match records, the switches
// and addresses, the sound player and the social manager. Made once by the app (or by a
// test host), after the engine and before the first screen; while it lives, its sound
// player and manager are the app's single instances.
class GameWorld {
public:
    explicit GameWorld(Engine& engine);
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    MatchRecords records;
    Constant constant;
    SoundManager sound;
    FacebookAndPlayFabManager social;
};

// Registers every screen of the game, in the order of their index, each built on this world.
void registerGameScreens(Engine& engine, GameWorld& world);
