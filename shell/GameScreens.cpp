#include "shell/GameScreens.h"

#include "platform/engine/Engine.h"
#include "shell/ExitScene.h"
#include "shell/SplashScreen.h"

void registerGameScreens(Engine& engine)
{
    engine.registerScene("Splash", buildSplash);
    engine.registerScene("ExitScene", buildExitScene);
}
