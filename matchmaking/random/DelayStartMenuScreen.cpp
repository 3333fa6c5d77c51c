/*
 * Builds the random-opponent screen and connects its controls to the search. NetworkController and
 * DelayStartLobbyController take their values from the settings, the buttons start and cancel the
 * search, and its progress is written to the card's status text. Once a room is joined,
 * DelayStartRoomController takes over with the move to the waiting room.
 */
#include "matchmaking/random/DelayStartMenuScreen.h"

#include "common/MenuKit.h"
#include "common/SoundManager.h"
#include "matchmaking/common/MatchmakingKit.h"
#include "matchmaking/common/RoomBackKey.h"
#include "matchmaking/common/RoomSceneFollower.h"
#include "matchmaking/random/DelayStartLobbyController.h"
#include "matchmaking/random/DelayStartRoomController.h"
#include "matchmaking/random/DelayStartSettings.h"
#include "matchmaking/random/NetworkController.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void buildDelayStartMenuDemo(Scene& scene, const DelayStartSettings& settings, SoundManager& sound)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    menu::background(scene);
    auto& back = scene.add<RoomBackKey>("GameSelection", sound);
    // The on-screen control goes through the same component as the back key, so both ways out
    // behave alike.
    matchmakingKit::backButton(scene).onClick = [&back] { back.leave(); };
    matchmakingKit::heading(scene, "Random opponent");

    auto& network = scene.add<NetworkController>();
    network.gameVersion = settings.gameVersion;
    auto& lobby = scene.add<DelayStartLobbyController>();
    lobby.roomSize = settings.roomSize;
    // By the doubling rule given in DelayStartSettings, the defaults 0.1 and 2 make pauses of 0.1,
    // 0.2, 0.4, 0.8, 1.6 and then 2 seconds.
    lobby.firstRetryPause = settings.firstCreateRetryPause;
    lobby.longestRetryPause = settings.longestCreateRetryPause;
    scene.add<DelayStartRoomController>();
    scene.add<RoomSceneFollower>();

    auto& card = matchmakingKit::card(scene, root, "SearchCard", {0, -60}, {620, 620});
    auto& icon = card.add<Image>("SearchIcon", assets.picture("menu/mode_random"));
    icon.size = {200, 200};
    icon.position = {0, -150};
    matchmakingKit::cardText(card, "SearchTitle", "Finding an opponent", 40, {0, 20}, {560, 60}, true);
    auto& status = matchmakingKit::cardText(card, "Status", "Connecting...", 30, {0, 100}, {540, 90});
    matchmakingKit::cardText(card, "SearchHint", "Anyone who looks for a game right now can be your match.", 26,
                             {0, 200}, {540, 80});
    // "Connecting..." stands only until the lobby controller writes its first status here.
    lobby.statusText = &status;

    // Start and Cancel share one place and size, so no more than one of them may be visible at a
    // time. Their top edge is at 390 - 60 = 330, clear of the card, which ends at -60 + 310 = 250.
    auto& start = menu::pillButton(scene, root, "DelayStart", "Start", "menu/button_green", {0, 390}, {440, 120});
    start.onClick = [&lobby, &sound] {
        sound.ClickSound();
        lobby.DelayStart();
    };
    start.setActive(false);
    auto& cancel = menu::pillButton(scene, root, "DelayCancel", "Cancel", "menu/button_coral", {0, 390}, {440, 120});
    cancel.onClick = [&lobby, &sound] {
        sound.ClickSound();
        lobby.DelayCancel();
    };
    // Both controls begin hidden, so the player cannot start a search from here until the lobby
    // controller, given both pointers below, shows one.
    cancel.setActive(false);
    lobby.delayStartButton = &start;
    lobby.delayCancelButton = &cancel;
}
