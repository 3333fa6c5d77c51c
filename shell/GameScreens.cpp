/*
 * Ties scene names to the functions that build them. Other screens load by these strings, as the
 * main menu does with "GameSelection", so a renamed scene needs its loadScene calls changed too.
 */
#include "shell/GameScreens.h"

#include "core/GameOverScreen.h"
#include "core/SampleSceneScreen.h"
#include "platform/engine/Engine.h"
#include "shell/ExitScene.h"
#include "shell/GameSelectionScreen.h"
#include "shell/MainMenuScreen.h"
#include "shell/PrivacyPolicyScreen.h"
#include "shell/SplashScreen.h"
#include "social/LoginScreen.h"

void registerGameScreens(Engine& engine)
{
    // A registration put in between shifts the load index of those after it.
    engine.registerScene("Splash", buildSplash);
    engine.registerScene("LoginScene", buildLoginScene);
    engine.registerScene("MainMenu", buildMainMenu);
    engine.registerScene("GameSelection", buildGameSelection);
    engine.registerScene("SampleScene", buildSampleScene);
    engine.registerScene("GameOver", buildGameOver);
    engine.registerScene("PrivacyPolicy", buildPrivacyPolicy);
    engine.registerScene("ExitScene", buildExitScene);
}
