/*
 * Lays out the room list screen and connects it to its logic. Three cards share the screen: the
 * entry panel, the room list and the inside of a room; the last two start hidden. The widgets are
 * built first, because the two controllers added at the end receive pointers to them. Button and
 * field callbacks then pass input on to those controllers, which both hold the list panel.
 */
#include "matchmaking/lobby/CustomMatchmakingLobbyScreen.h"

#include "common/MenuKit.h"
#include "common/SoundManager.h"
#include "matchmaking/common/MatchmakingKit.h"
#include "matchmaking/common/RoomBackKey.h"
#include "matchmaking/common/RoomSceneFollower.h"
#include "matchmaking/lobby/CustomMatchmakingLobbyController.h"
#include "matchmaking/lobby/CustomMatchmakingRoomController.h"
#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

using namespace matchmakingKit;

namespace {

// A row of the room list: a soft card with the room's name on the left and its count on the right.
Button& roomRowTemplate(Scene& scene, Node& parent, float width)
{
    auto& row = parent.add<Button>("RoomRowTemplate", scene.engine().assets().picture("menu/card"));
    // The row is 12 lower than the 92 step between rows, so 80 high with a gap to the next one.
    row.size = {width - 24, CustomMatchmakingLobbyController::kRowHeight - 12};
    // Anchored and pivoted at the top centre, so that the y position set by refreshRows counts
    // down from the top of the scroll content.
    row.anchor = {0.5f, 0};
    row.pivot = {0.5f, 0};
    row.setSlice(40);
    row.tint = Color::rgb(0xe4eaff);
    // The controller looks this text and "RoomSize" up by name in each clone, so renaming either
    // here means changing awake() too.
    auto& name = row.add<Text>("RoomName", "", 30);
    name.anchor = {0, 0.5f};
    name.pivot = {0, 0.5f};
    name.position = {28, 0};
    // For a list 600 wide the row is 576: the name spans 28 to 408 and the count 408 to 548, so
    // the two meet without overlapping.
    name.size = {width - 220, 44};
    name.style.align = TextAlign::Left;
    name.style.bold = true;
    name.style.colour = Color::rgb(0x24284e);
    auto& size = row.add<Text>("RoomSize", "", 30);
    size.anchor = {1, 0.5f};
    size.pivot = {1, 0.5f};
    size.position = {-28, 0};
    size.size = {140, 44};
    size.style.align = TextAlign::Right;
    size.style.bold = true;
    size.style.colour = Color::rgb(0x2f80ed);
    // The template itself stays hidden; awake() clones it and refreshRows shows the clones that
    // hold a room.
    row.setActive(false);
    return row;
}

}  // namespace

void buildCustomMatchmakingLobby(Scene& scene, SoundManager& sound)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    menu::background(scene);
    heading(scene, "Open rooms");
    // The scene name is the screen that both the back key and the back button lead to.
    auto& back = scene.add<RoomBackKey>("CustomMatchmakingMenuDemo", sound);
    backButton(scene).onClick = [&back] { back.leave(); };
    scene.add<RoomSceneFollower>();

    // Before the list, and after closing it.
    auto& main = card(scene, root, "MainPanel", {0, -40}, {620, 480});
    auto& mainIcon = main.add<Image>("LobbyIcon", assets.picture("menu/mode_join"));
    mainIcon.size = {140, 140};
    mainIcon.position = {0, -120};
    cardText(main, "MainText", "See the rooms other players have opened, or open your own.", 30, {0, 20}, {540, 90});
    auto& connectButton =
        menu::pillButton(scene, main, "LobbyConnect", "Show the rooms", "menu/button_blue", {0, 150}, {440, 110});
    // Stays hidden until connectLobby has run, and is then there when the player closes the list.
    connectButton.setActive(false);

    // The list.
    auto& lobby = card(scene, root, "LobbyPanel", {0, 90}, {660, 960});
    cardText(lobby, "NameLabel", "Your name", 26, {-140, -435}, {300, 36});
    auto& nameField = field(scene, lobby, "PlayerNameInput", "Your name", {-140, -380}, {300, 76}, 32);
    nameField.characterLimit = 20;
    cardText(lobby, "NewRoomLabel", "New room", 26, {-140, -315}, {300, 36});
    auto& roomField = field(scene, lobby, "RoomNameInput", "Room name", {-140, -260}, {300, 76}, 32);
    roomField.characterLimit = 24;
    cardText(lobby, "SizeLabel", "Players", 26, {75, -315}, {110, 36});
    auto& sizeField = field(scene, lobby, "RoomSizeInput", "2", {75, -260}, {100, 76}, 32);
    sizeField.characterLimit = 3;
    auto& create = menu::pillButton(scene, lobby, "CreateRoomButton", "Create", "menu/button_coral", {215, -258},
                                    {150, 80});
    auto& message = cardText(lobby, "LobbyMessage", "", 26, {0, -200}, {600, 36}, true);
    message.style.colour = Color::rgb(0xd6462d);
    auto& count = cardText(lobby, "RoomCountText", "", 28, {0, -160}, {600, 40}, true);
    // The list fills the card between the room count and the close button.
    constexpr float kListWidth = 600, kListHeight = 490;
    // The lobby card reaches from -480 to 480 around its centre. The list covers -131 to 359,
    // between the count text ending at -140 and the close button starting at 372, so changing any
    // of these heights means checking the others.
    auto& list = lobby.add<ScrollView>("RoomScroll", Vec2{kListWidth, kListHeight});
    list.position = {0, 114};
    list.setPicture(assets.picture("ui/white"));
    list.tint = Color::rgb(0xf4f6ff);
    list.scrollbarColour = Color::rgb(0x2f80ed, 160);
    // Hangs on the card and not in the scroll content, where the controller puts the clones.
    auto& rowTemplate = roomRowTemplate(scene, lobby, kListWidth);
    auto& cancel =
        menu::pillButton(scene, lobby, "MatchmakingCancel", "Close the list", "menu/button_grey", {0, 0}, {360, 84});
    // Anchored to the card's bottom edge, which is why the offset is negative: it lifts the button
    // by 24.
    cancel.anchor = {0.5f, 1};
    cancel.pivot = {0.5f, 1};
    cancel.position = {0, -24};
    lobby.setActive(false);

    // Inside a room.
    auto& room = card(scene, root, "RoomPanel", {0, -20}, {620, 760});
    cardText(room, "RoomTitle", "In the room", 40, {0, -310}, {560, 56}, true);
    cardText(room, "PlayersLabel", "Players here:", 28, {-60, -240}, {300, 40});
    auto& playerCount = cardText(room, "PlayerCountText", "", 36, {120, -240}, {80, 44}, true);
    // Empty here; it is passed to the room controller together with the hidden entry below, which
    // serves as its template.
    auto& players = room.add<Node>("PlayersContainer");
    players.anchor = {0.5f, 0};
    players.pivot = {0.5f, 0};
    players.position = {0, 190};
    players.size = {540, 300};
    auto& entry = room.add<Image>("PlayerEntryTemplate", assets.picture("menu/card"));
    entry.anchor = {0.5f, 0};
    entry.pivot = {0.5f, 0};
    entry.size = {540, 72};
    entry.setSlice(36);
    entry.tint = Color::rgb(0xe4eaff);
    auto& entryName = entry.add<Text>("PlayerEntryName", "", 30);
    entryName.size = {500, 44};
    entryName.style.bold = true;
    entryName.style.colour = Color::rgb(0x24284e);
    entry.setActive(false);
    cardText(room, "RoomHint", "The room's maker starts the match once two players are in.", 24, {0, 120},
             {540, 70});
    auto& start = menu::pillButton(scene, room, "StartButton", "Start the match", "menu/button_green", {0, 215},
                                   {440, 100});
    start.setActive(false);
    auto& leave = menu::pillButton(scene, room, "RoomBack", "Leave the room", "menu/button_grey", {0, 315}, {360, 84});
    room.setActive(false);

    // The controller's awake() reads the version, the row template, the container and the pool
    // size, so these must be set before it runs.
    auto& lobbyLogic = scene.add<CustomMatchmakingLobbyController>(sound);
    lobbyLogic.versionName = scene.engine().services().deployment->roomVersionName;
    lobbyLogic.lobbyConnectButton = &connectButton;
    lobbyLogic.lobbyPanel = &lobby;
    lobbyLogic.mainPanel = &main;
    lobbyLogic.playerNameInput = &nameField;
    lobbyLogic.roomsContainer = &list.content();
    lobbyLogic.roomsView = &list;
    lobbyLogic.roomButtonTemplate = &rowTemplate;
    // 490 / 92 is 5 whole rows, and 2 more make 7. Scrolled to 85, the view covers 85 to 575 and
    // touches rows 0 to 6, so fewer would leave a gap at the bottom.
    lobbyLogic.rowPoolSize = static_cast<int>(kListHeight / CustomMatchmakingLobbyController::kRowHeight) + 2;
    lobbyLogic.roomCountText = &count;
    lobbyLogic.lobbyMessage = &message;
    // The handler takes the field itself and reads its text, so the string passed in is ignored.
    // The callbacks hold references, so controller and field must both outlive them.
    nameField.onValueChanged = [&lobbyLogic, &nameField](const std::string&) {
        lobbyLogic.PlayerNameUpdateInputChanged(nameField);
    };
    roomField.onValueChanged = [&lobbyLogic, &roomField](const std::string&) {
        lobbyLogic.RoomNameInputChanged(roomField);
    };
    sizeField.onValueChanged = [&lobbyLogic](const std::string& text) { lobbyLogic.OnRoomSizeInputChanged(text); };
    // What this does depends on the connection: it opens one if there is none, or else shows the
    // list at once.
    connectButton.onClick = [&lobbyLogic, &sound] {
        sound.ClickSound();
        lobbyLogic.JoinLobbyOnClick();
    };
    create.onClick = [&lobbyLogic, &sound] {
        sound.ClickSound();
        lobbyLogic.CreateRoomOnClick();
    };
    cancel.onClick = [&lobbyLogic, &sound] {
        sound.ClickSound();
        lobbyLogic.MatchmakingCancelOnClick();
    };

    // Gets the same lobby panel as the list controller, so a change to that panel's visibility in
    // one affects the other.
    auto& roomLogic = scene.add<CustomMatchmakingRoomController>();
    roomLogic.lobbyPanel = &lobby;
    roomLogic.roomPanel = &room;
    roomLogic.startButton = &start;
    roomLogic.playersContainer = &players;
    roomLogic.playerListingTemplate = &entry;
    // Despite the member's name, this is the text beside "Players here:".
    roomLogic.roomNameDisplay = &playerCount;
    start.onClick = [&roomLogic, &sound] {
        sound.ClickSound();
        roomLogic.StartGameOnClick();
    };
    leave.onClick = [&roomLogic, &sound] {
        sound.ClickSound();
        roomLogic.BackOnClick();
    };
}
