#include "shell/GameScreens.h"

void registerGameScreens(Engine&) {}
