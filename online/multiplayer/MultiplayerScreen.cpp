#include "online/multiplayer/MultiplayerScreen.h"

#include <string>

#include "common/Interstitial.h"
#include "core/ScreenLayout.h"
#include "core/board/MatchRecords.h"
#include "core/match/CrackAnim.h"
#include "core/match/KeyboardFocus.h"
#include "core/match/Leaf_Animation.h"
#include "core/match/MatchLayout.h"
#include "core/match/TimeManager.h"
#include "online/chat/ChatLayout.h"
#include "online/multiplayer/GameHandler_Multiplayer.h"
#include "online/multiplayer/GameSetupController.h"
#include "online/multiplayer/OpponentSide_Multiplayer.h"
#include "online/multiplayer/TouchHandler_Multiplayer.h"
#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"

namespace {

// The screen's settings: the turn length.
constexpr float kTurnSeconds = 60;

using layout::at;
using layout::label;

}  // namespace

void buildMultiplayer(Scene& scene, MatchRecords& records, SoundManager& sound, FacebookAndPlayFabManager& social)
{
    Engine& engine = scene.engine();
    Assets& assets = engine.assets();
    Node& root = scene.ui().root();
    const bool master = engine.services().rooms->isMasterClient();

    auto& leaves = scene.add<Leaf_Animation>();
    auto& crack = scene.add<CrackAnim>();
    auto& timer = scene.add<TimeManager>(records, sound);
    auto& touch = scene.add<TouchHandler_Multiplayer>(records.online, sound);
    // Play by keyboard as offline: the focus asks for lines through touch input, before the
    // match's frame.
    auto& keyboard = scene.add<KeyboardFocus>(touch.guard([&touch](const std::string& rc) { touch.LineV(rc); }),
                                              touch.guard([&touch](const std::string& rc) { touch.LineH(rc); }));
    auto& game = scene.add<GameHandler_Multiplayer>(records.online, master, sound, social);
    game.node = &root.add<Node>("GameHandler");
    auto& advert = scene.add<Interstitial>();
    advert.node = &root.add<Node>("Interstitial");

    root.add<Image>("Background", assets.picture("match/background")).stretch = true;
    auto& title = label(root, "Title", "Tavo", 44, {300, 60}, {0, 0}, Color::rgb(0xffffff));
    at(title, {160, 60}).style.shadow = true;
    auto& pauseButton = at(root.add<Button>("Pause", assets.picture("match/button_pause")), {650, 60});
    pauseButton.onClick = game.guard([&game] { game.onPause(); });

    matchLayout::Side player = matchLayout::buildSideCard(scene, "P1", true);
    matchLayout::Side opponent = matchLayout::buildSideCard(scene, "P2", false);
    opponent.name->text = "...";
    // Up from the first update that says the opponent's pause screen is open.
    Text& oppPaused = label(*opponent.card, "OppPaused", "Opponent paused", 26, {300, 40}, {0, 122}, Color::rgb(0xffffff));
    oppPaused.style.shadow = true;
    oppPaused.setActive(false);
    // Another player: a person until the social network sends their picture.
    opponent.avatar->setPicture(assets.picture("menu/avatar_default"));

    matchLayout::BoardParts board = matchLayout::buildBoard(
        scene, leaves, crack, touch, [&touch](const std::string& rc) { touch.LineV(rc); },
        [&touch](const std::string& rc) { touch.LineH(rc); });

    matchLayout::attachKeyboard(keyboard, board, scene);

    // Shown while the opponent is missing from the room.
    auto& waiting = at(root.add<Image>("Waiting", assets.picture("match/pause_card")), {360, 640});
    label(waiting, "WaitingTitle", "Please wait", 44, {480, 70}, {0, -208}, Color::rgb(0xffffff)).style.shadow = true;
    Text& waitingText = label(waiting, "WaitingText", "Waiting for your opponent...", 32, {460, 60}, {0, 0}, layout::kLabelInk);
    Text& waitingTime = label(waiting, "WaitingTime", "Up to 20 s more", 26, {460, 44}, {0, 64}, layout::kLabelInk);
    waiting.setActive(false);

    auto& pauseScreen = matchLayout::buildPauseScreen(scene, game, [&game] { game.onResume(); },
                                                      [&game] { game.LeaveRoom(); });

    timer.Fillbar_Player1 = player.bar;
    timer.Fillbar_Player2 = opponent.bar;
    timer.loadingTime = kTurnSeconds;
    timer.isRoomMaster = master;

    matchLayout::attachBoard(game, board, leaves);
    game.useSeatPictures(assets, "p1");
    // The opponent's seat: on the same board, its boxes in the opponent's colours. Its lines
    // keep this phone's line pictures: on this board every line looks the same, whoever
    // drew it; the boxes show who took what.
    auto& opponentSide = scene.add<OpponentSide_Multiplayer>(records.online, game);
    opponentSide.shareBoardWith(game);
    opponentSide.useSeatPictures(assets, "p2");
    opponentSide.lineVerD = game.lineVerD;
    opponentSide.lineHorD = game.lineHorD;
    game.mSelBgP1 = player.highlight;
    game.mSelBgP2 = opponent.highlight;
    game.mAvtar1 = player.avatar;
    game.mAvtar2 = opponent.avatar;
    game.mTex_Player1 = player.name;
    game.mTex_Player2 = opponent.name;
    game.mTex_ScoreMaster = player.score;
    game.mTex_ScoreOpp = opponent.score;
    game.timeManager = &timer;
    game.mPauseScreen = &pauseScreen;
    game.mImg_wait = &waiting;
    game.mWaitingText = &waitingText;
    game.mWaitingTime = &waitingTime;
    game.mOppPaused = &oppPaused;
    game.mOppTurnTag = root.find("TurnTagP2");

    // Every online match has the chat, however it was found (random, code or lobby).
    Node& chatWindow = buildChat(scene, records.online, true, sound);
    keyboard.mCovers = {&pauseScreen, &waiting, &chatWindow};
    scene.add<GameSetupController>(records.online, sound, social);
}
