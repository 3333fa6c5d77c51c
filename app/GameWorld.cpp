/*
 * Builds the objects shared by the whole game and ties each scene name to the function that fills
 * that scene. The builders receive parts of one GameWorld, so what a match screen leaves in the
 * records is there for the result, review and history screens. Since the lambdas hold the world by
 * reference, it must outlive every scene the engine may still build from them.
 */
#include "app/GameWorld.h"

#include "ai/opponent/OpponentSeat.h"
#include "common/SettingKeys.h"
#include "core/match/GameHandler.h"
#include "core/match/KeyboardFocus.h"
#include "core/match/SampleSceneScreen.h"
#include "core/result/GameOverScreen.h"
#include "core/result/MatchTape.h"
#include "matchmaking/lobby/CustomMatchmakingLobbyScreen.h"
#include "matchmaking/private/CustomMatchmakingMenuScreen.h"
#include "matchmaking/random/DelayStartMenuScreen.h"
#include "matchmaking/random/DelayStartSettings.h"
#include "matchmaking/random/DelayStartWaitingRoomScreen.h"
#include "online/chat/ChatLayout.h"
#include "online/multiplayer/GameHandler_Multiplayer.h"
#include "online/multiplayer/MultiplayerScreen.h"
#include "online/rematch/RematchScreen.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/settings/SettingsStore.h"
#include "shell/exit/ExitScene.h"
#include "shell/menu/MainMenuScreen.h"
#include "shell/privacy/PrivacyPolicyScreen.h"
#include "shell/selection/GameSelectionScreen.h"
#include "shell/recent/RecentMatches.h"
#include "shell/review/Review.h"
#include "shell/splash/SplashScreen.h"
#include "shell/twoplayers/TwoPlayersScreen.h"
#include "social/leaderboard/LeaderboardScreen.h"
#include "social/login/LoginScreen.h"

// Members are made in the order the class declares them, not the order listed here. sound is made
// from constant, so constant must stay declared above it. The engine's deployment and audio
// services must already be in place, because both are dereferenced here.
GameWorld::GameWorld(Engine& engine)
    : constant(Constant::fromDeployment(*engine.services().deployment)),
      sound(*engine.services().audio, constant, engine.random()),
      social(engine.services(), engine.assets())
{
    sound.install();
    social.install();
}

void registerGameScreens(Engine& engine, GameWorld& world)
{
    // Needs nothing from the world, so the builder is passed as it is; the others are wrapped to
    // hand over the parts they use.
    engine.registerScene("Splash", buildSplash);
    engine.registerScene("LoginScene", [&world](Scene& s) { buildLoginScene(s, world.social); });
    engine.registerScene("MainMenu", [&world](Scene& s) {
        buildMainMenu(s, world.constant, world.records.online, world.sound, world.social);
    });
    engine.registerScene("GameSelection", [&world](Scene& s) { buildGameSelection(s, world.sound, world.social); });
    engine.registerScene("SampleScene", [&world](Scene& s) {
        buildSampleScene(s, world.records, world.sound, world.social);
        // Must follow buildSampleScene(): the GameHandler is looked up in the scene and
        // dereferenced at once, so it has to be there already.
        seatOpponent(s, *s.findComponent<GameHandler>());
        // The computer match after a failed random search keeps the chat of an online game
        // (that path writes "Multi" 1 as it leaves; the offline choice writes 2); while its
        // window is open the keys leave the board alone.
        SettingsStore* settings = s.engine().services().settings;
        // Without a settings store, or with any value but 1, this counts as a plain computer
        // match. The answer decides both how the chat is built and the mode written on the tape.
        const bool standsInForOnline = settings && settings->getInt(SettingKeys::Multi) == 1;
        Node& chatWindow = buildChat(s, world.records.online, standsInForOnline, world.sound);
        if (auto* keyboard = s.findComponent<KeyboardFocus>()) keyboard->mCovers.push_back(&chatWindow);
        addStandInRematchStart(s, world.records);
        // The moves come from the offline record even when the match stands in for an online one;
        // only the mode label changes. The viewer's side is fixed as player1 here, whereas the
        // online screen asks its game.
        s.add<MatchTapeRecorder>(world.records.history, world.records.offline,
                                 standsInForOnline ? PlayedMatch::Mode::Online : PlayedMatch::Mode::Computer,
                                 PlayerTurn::player1);
    });
    // Worked out once at registration and copied into both lambdas, because this local is gone by
    // the time a scene is built. Both random matchmaking screens therefore work from the same
    // settings.
    const DelayStartSettings random = DelayStartSettings::forDeployment(*engine.services().deployment);
    engine.registerScene("DelayStartMenuDemo",
                         [random, &world](Scene& s) { buildDelayStartMenuDemo(s, random, world.sound); });
    engine.registerScene("DelayStartWaitingRoomDemo", [random, &world](Scene& s) {
        buildDelayStartWaitingRoomDemo(s, random, world.sound, world.social);
    });
    engine.registerScene("CustomMatchmakingMenuDemo",
                         [&world](Scene& s) { buildCustomMatchmakingMenuDemo(s, world.sound); });
    engine.registerScene("CustomMatchmakingLobby", [&world](Scene& s) { buildCustomMatchmakingLobby(s, world.sound); });
    engine.registerScene("Multiplayer", [&world](Scene& s) {
        buildMultiplayer(s, world.records, world.sound, world.social);
        addRematchEcho(s, world.records);
        // The recorder needs to know which side this player has, so without a
        // GameHandler_Multiplayer no tape is made. The lookup has to come after
        // buildMultiplayer(), and ownTurn() is read once, as the scene is built.
        if (auto* game = s.findComponent<GameHandler_Multiplayer>())
            s.add<MatchTapeRecorder>(world.records.history, world.records.online, PlayedMatch::Mode::Online,
                                     game->ownTurn());
    });
    engine.registerScene("GameOver", [&world](Scene& s) {
        buildGameOver(s, world.records, world.sound, world.social);
        addRematchOffer(s, world.records, world.sound);
    });
    engine.registerScene("PrivacyPolicy", [&world](Scene& s) { buildPrivacyPolicy(s, world.sound, world.social); });
    engine.registerScene("ExitScene", [&world](Scene& s) { buildExitScene(s, world.constant); });
    engine.registerScene("Leaderboard", [&world](Scene& s) { buildLeaderboard(s, world.sound, world.social); });
    engine.registerScene("TwoPlayers",
                         [&world](Scene& s) { buildTwoPlayers(s, world.records, world.sound, world.social); });
    // Reads the same history the match tape recorders are given, as RecentMatches does below.
    engine.registerScene("Review", [&world](Scene& s) { buildReview(s, world.records.history, world.sound); });
    engine.registerScene("RecentMatches",
                         [&world](Scene& s) { buildRecentMatches(s, world.records.history, world.sound); });
}
