/*
 * Builds the private-room screen in one pass: first the components that talk to the room service,
 * then the panels, then the pointers that join the two. Only the connecting panel starts visible
 * among the four cards. PhotonConnect swaps it for the choices once the lobby is joined, and
 * ButtonHandler moves on to the share card or the code input. PhHandler makes or joins the room,
 * and its code and problem texts reach the labels through ButtonHandler. The button callbacks use
 * the components only when tapped, by which time the wiring at the end is complete.
 */
#include "matchmaking/private/CustomMatchmakingMenuScreen.h"

#include "common/MenuKit.h"
#include "common/SoundManager.h"
#include "matchmaking/common/MatchmakingKit.h"
#include "matchmaking/common/RoomSceneFollower.h"
#include "matchmaking/private/ButtonHandler.h"
#include "matchmaking/private/Launcher.h"
#include "matchmaking/private/PhHandler.h"
#include "matchmaking/private/PhotonConnect.h"
#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

using namespace matchmakingKit;

void buildCustomMatchmakingMenuDemo(Scene& scene, SoundManager& sound)
{
    Assets& assets = scene.engine().assets();
    const DeploymentSettings& deployment = *scene.engine().services().deployment;
    Node& root = scene.ui().root();
    menu::background(scene);
    heading(scene, "Play a friend");

    auto& connect = scene.add<PhotonConnect>(sound);
    // PhotonConnect and Launcher get the same version string, so a reconnect from the
    // connection-lost layer does not differ from the first connection in its version setting.
    connect.versionName = deployment.roomVersionName;
    auto& handler = scene.add<PhHandler>();
    auto& buttons = scene.add<ButtonHandler>(sound);
    // ButtonHandler reads the room code and problem from this handler and uses it without a null
    // check in its click methods, so the link is made before any button exists.
    buttons.photonHandler = &handler;
    buttons.body = deployment.storeUrl;
    auto& launcher = scene.add<Launcher>();
    launcher.versionName = deployment.roomVersionName;
    scene.add<RoomSceneFollower>();
    // The callback captures the component itself by reference, not a local object, so it can run
    // long after this function has returned. The same holds for the other callbacks below.
    backButton(scene).onClick = [&connect] { connect.leave(); };

    // Connecting.
    auto& connecting = card(scene, root, "ConnectingPanel", {0, -40}, {620, 420});
    auto& spinIcon = connecting.add<Image>("ConnectingIcon", assets.picture("menu/mode_friends"));
    spinIcon.size = {160, 160};
    spinIcon.position = {0, -70};
    cardText(connecting, "ConnectingText", "Connecting to the game server...", 34, {0, 90}, {560, 100}, true);

    // The two choices, and the room list beside them.
    auto& connected = card(scene, root, "ConnectedPanel", {0, 0}, {620, 800});
    auto& icon = connected.add<Image>("FriendsIcon", assets.picture("menu/mode_friends"));
    icon.size = {150, 150};
    icon.position = {0, -260};
    cardText(connected, "ChoiceTitle", "Play with a friend", 40, {0, -140}, {560, 60}, true);
    cardText(connected, "ChoiceText", "Make a room and send its code, or type the code your friend sent you.", 28,
             {0, -60}, {540, 90});
    menu::pillButton(scene, connected, "CreateRoom", "Create a room", "menu/button_coral", {0, 60}, {480, 110}).onClick =
        [&buttons] { buttons.onClickCreateRoom(); };
    menu::pillButton(scene, connected, "JoinRoomScene", "Join with a code", "menu/button_blue", {0, 185}, {480, 110})
        .onClick = [&buttons] { buttons.OnClickJoinRoomScene(); };
    menu::pillButton(scene, connected, "RoomList", "Browse open rooms", "menu/button_green", {0, 310}, {480, 110})
        .onClick = [&scene, &sound] {
            sound.ClickSound();
            // The connection is left open on purpose of the flow: the room list uses it, and
            // PhotonConnect::awake picks it up again on the way back.
            scene.engine().loadScene("CustomMatchmakingLobby");
        };
    // Hidden until PhotonConnect::onJoinedLobby, since creating or joining a room needs the
    // connection first.
    connected.setActive(false);

    // The code of the room made, and its share.
    auto& share = card(scene, root, "shareCodePanel", {0, -20}, {620, 700});
    cardText(share, "CodeLabel", "Your room code", 34, {0, -270}, {560, 50}, true);
    // Starts empty; ButtonHandler::update writes the code, or dashes while there is none.
    auto& code = cardText(share, "RoomCode", "", 120, {0, -150}, {560, 150}, true);
    code.style.colour = Color::rgb(0xff6b4a);
    // At size 120 the code must stay on one line to be read as a single number.
    code.style.wrap = false;
    auto& status = cardText(share, "Status", "", 30, {0, -20}, {540, 80});
    auto& shareButton =
        menu::pillButton(scene, share, "Share", "Send the code", "menu/button_green", {0, 110}, {460, 110});
    shareButton.onClick = [&buttons] { buttons.shareClick(); };
    auto& notice = cardText(share, "ShareNotice", "", 28, {0, 215}, {540, 80}, true);
    notice.style.colour = Color::rgb(0x1c9256);
    cardText(share, "ShareHint", "The match starts when your friend is in.", 24, {0, 290}, {540, 40});
    share.setActive(false);

    // The code input of the friend who joins.
    auto& join = card(scene, root, "DisconectPanel", {0, -60}, {620, 600});
    cardText(join, "JoinTitle", "Type your friend's code", 38, {0, -220}, {560, 60}, true);
    auto& input = field(scene, join, "RoomCodeInput", "0000", {0, -90}, {360, 130}, 72);
    // The input stays text and is passed to joinRoom as the room's name, so a code such as 0042
    // keeps its leading zeros. Digits only and four characters match the form of the "0000" hint.
    input.digitsOnly = true;
    input.characterLimit = 4;
    // PhHandler::joinOnCreateRoom reads this field when Join is tapped and does nothing while it
    // is unset.
    handler.joiRoomInput = &input;
    menu::pillButton(scene, join, "JoinRoom", "Join", "menu/button_blue", {0, 60}, {400, 110}).onClick =
        [&buttons] { buttons.OnClickJoinRoom(); };
    auto& joinMessage = cardText(join, "JoinMessage", "", 30, {0, 170}, {540, 60}, true);
    joinMessage.style.colour = Color::rgb(0xd6462d);
    cardText(join, "JoinHint", "The code is the number in your friend's invitation.", 24, {0, 240}, {540, 40});
    join.setActive(false);

    // Connected badge and the connection-lost layer of the connect control.
    auto& badge = root.add<Text>("OnlineBadge", "Online", 28);
    // Anchored to the top right corner and hung by its right edge: the text ends 36 units in from
    // the side, and its middle lies 96 units down.
    badge.anchor = {1, 0};
    badge.pivot = {1, 0.5f};
    badge.position = {-36, 96};
    badge.size = {200, 40};
    badge.style.bold = true;
    badge.style.align = TextAlign::Right;
    badge.style.shadow = true;
    badge.setActive(false);
    Image* lostCard = nullptr;
    // overlay hands the inner card back through lostCard, so it has to run before the texts and
    // the button that dereference it.
    auto& lost = overlay(scene, "DisconnectedScreen", {600, 440}, lostCard);
    cardText(*lostCard, "LostTitle", "Connection lost", 44, {0, -140}, {540, 60}, true);
    cardText(*lostCard, "LostText", "The game server cannot be reached. Check your connection and try again.", 28,
             {0, -40}, {520, 100});
    menu::pillButton(scene, *lostCard, "Connect", "Connect", "menu/button_blue", {0, 120}, {400, 110}).onClick =
        [&launcher, &sound] {
            sound.ClickSound();
            launcher.OnClick_ConnectBtn();
        };

    // The panels exist only now, hence the late wiring. The connecting and choice panels go to two
    // owners: PhotonConnect opens the choices when the lobby is joined, and ButtonHandler returns
    // to connecting when the connection is lost.
    connect.ConnectingPanel = &connecting;
    connect.ConnectedPanel = &connected;
    buttons.mCodeText = &code;
    buttons.ConnectingPanel = &connecting;
    buttons.ConnectedPanel = &connected;
    buttons.DisconectPanel = &join;
    buttons.shareCodePanel = &share;
    buttons.shareButton = &shareButton;
    buttons.statusText = &status;
    buttons.joinMessage = &joinMessage;
    buttons.shareNotice = &notice;
    // Launcher receives the badge and the lost-connection layer, both separate from the four cards
    // that the other components switch.
    launcher.connectedScreen = &badge;
    launcher.disconnectedScreen = &lost;
}
