/*
 * Turns a level into its name and back; the way back compares against levelName, so both
 * directions share one list.
 */
#include "ai/search/Level.h"

const char* levelName(Level level)
{
    switch (level) {
    case Level::Easy: return "Easy";
    case Level::Hard: return "Hard";
    case Level::Expert: return "Expert";
    default: return "Normal";
    }
}

Level levelFromName(const std::string& name)
{
    for (Level l : {Level::Easy, Level::Normal, Level::Hard, Level::Expert})
        if (name == levelName(l)) return l;
    return Level::Normal;
}
