#include "shell/GameScreens.h"

#include "core/GameOverScreen.h"
#include "core/SampleSceneScreen.h"
#include "platform/engine/Engine.h"
#include "shell/ExitScene.h"
#include "shell/SplashScreen.h"

void registerGameScreens(Engine& engine)
{
    engine.registerScene("Splash", buildSplash);
    engine.registerScene("SampleScene", buildSampleScene);
    engine.registerScene("GameOver", buildGameOver);
    engine.registerScene("ExitScene", buildExitScene);
}
