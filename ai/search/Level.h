#pragma once
#include <string>

// How well the computer plays. Normal is the greedy computer the game always had; Easy
// plays a little worse, Hard keeps control of the chains, Expert plays the endgame
// perfectly.
enum class Level { Easy = 0, Normal = 1, Hard = 2, Expert = 3 };

// "Easy", "Normal", "Hard", "Expert": the names the settings store and the screens use.
const char* levelName(Level level);
// The level of a stored name; Normal for anything else.
Level levelFromName(const std::string& name);
