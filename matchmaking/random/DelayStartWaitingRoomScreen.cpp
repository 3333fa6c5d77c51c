/*
 * Builds the waiting room's controls and wires them to one DelayStartWaitingRoomController. The
 * controller is added first and given its settings; then each picture or text it drives is created
 * and its address stored in one of the controller's pointer fields. The back key component and the
 * cancel button both end in the controller's DelayCancel, so there is one way out of the wait.
 */
#include "matchmaking/random/DelayStartWaitingRoomScreen.h"

#include "common/BackKey.h"
#include "common/MenuKit.h"
#include "common/SoundManager.h"
#include "matchmaking/common/MatchmakingKit.h"
#include "matchmaking/common/RoomSceneFollower.h"
#include "matchmaking/random/DelayStartSettings.h"
#include "matchmaking/random/DelayStartWaitingRoomController.h"
#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace {

// The back key cancels the wait, as the cancel control does.
class WaitingRoomBackKey : public Component {
public:
    explicit WaitingRoomBackKey(DelayStartWaitingRoomController& room) : m_room(room) {}
    void update() override
    {
        // This reads a held state, not a single press, so DelayCancel can be called on several
        // updates in a row.
        if (services().device->isBackKeyHeld()) m_room.DelayCancel();
    }

private:
    // Held by reference, so the controller has to live at least as long as this component; both
    // belong to the same scene.
    DelayStartWaitingRoomController& m_room;
};

constexpr float kStripTile = 180;
// A float on purpose: 1 / kStripTiles gives 0.25, where an int would divide to 0 and leave the
// strip with no height to show.
constexpr float kStripTiles = 4;  // faces in one repeat of the strip picture

}  // namespace

void buildDelayStartWaitingRoomDemo(Scene& scene, const DelayStartSettings& settings, SoundManager& sound,
                                    FacebookAndPlayFabManager& social)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    menu::background(scene);
    matchmakingKit::heading(scene, "Waiting room");

    auto& room = scene.add<DelayStartWaitingRoomController>(sound, social);
    // These three values replace the controller's own defaults of 2 players, 10 and 5.
    room.minPlayersToStart = settings.minPlayersToStart;
    room.maxWaitTime = settings.maxWaitTime;
    room.maxFullRoomWaitTime = settings.maxFullRoomWaitTime;
    room.OppAvtar = assets.picture("matchmaking/opponent");
    scene.add<WaitingRoomBackKey>(room);
    scene.add<RoomSceneFollower>();

    auto& card = matchmakingKit::card(scene, root, "VersusCard", {0, -90}, {640, 560});
    room.playerAvtar = &menu::avatar(scene, card, "PlayerAvatar", {-170, -70}, kStripTile);
    auto& you = matchmakingKit::cardText(card, "YourName", "", 32, {-170, 90}, {280, 50}, true);
    you.style.wrap = false;
    room.mYourText = &you;
    auto& vs = matchmakingKit::cardText(card, "Versus", "VS", 44, {0, -70}, {100, 60}, true);
    vs.style.colour = Color::rgb(0xff6b4a);

    // The strip rolls through faces until the countdown shows the opponent.
    auto& window = card.add<Node>("SearchWindow");
    // Same size and height as the player's avatar, mirrored at x 170 against -170, so the two
    // faces stand level on either side of "VS".
    window.size = {kStripTile, kStripTile};
    window.position = {170, -70};
    auto& strip = window.add<RawImage>("SearchStrip", assets.picture("matchmaking/search_strip"));
    strip.size = {kStripTile, kStripTile};
    // Shows a quarter of the picture's height, which is one face of the four, at the full size of
    // the window.
    strip.uvRect = Rect{0, 0, 1, 1 / kStripTiles};
    room.mbarImage = &strip;
    matchmakingKit::cardText(card, "OppLabel", "Opponent", 32, {170, 90}, {280, 50}, true).style.wrap = false;

    matchmakingKit::cardText(card, "PlayersLabel", "Players", 26, {-150, 175}, {200, 40});
    auto& count = matchmakingKit::cardText(card, "PlayerCount", "1:2", 44, {-150, 220}, {200, 60}, true);
    room.playerCountDisplay = &count;
    matchmakingKit::cardText(card, "CountdownLabel", "Starts in", 26, {150, 175}, {200, 40});
    auto& timer = matchmakingKit::cardText(card, "Countdown", "", 44, {150, 220}, {200, 60}, true);
    room.timerToStartDisplay = &timer;

    auto& hint = root.add<Text>("WaitingHint", "The match starts as soon as a second player is here.", 30);
    hint.size = {600, 90};
    hint.position = {0, 280};
    hint.style.wrap = true;
    hint.style.shadow = true;

    auto& cancel = menu::pillButton(scene, root, "DelayCancel", "Cancel", "menu/button_coral", {0, 420}, {440, 120});
    // The captured references name the objects themselves, not this function's locals, so they
    // stay valid after the return for as long as the controller and sound player live.
    cancel.onClick = [&room, &sound] {
        sound.ClickSound();
        room.DelayCancel();
    };
}
