#include "shell/GameScreens.h"

#include "platform/engine/Engine.h"
#include "shell/SplashScreen.h"

void registerGameScreens(Engine& engine)
{
    engine.registerScene("Splash", buildSplash);
}
