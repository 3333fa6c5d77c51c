#include "matchmaking/random/DelayStartWaitingRoomController.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/FacebookAndPlayFabManager.h"
#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameTime.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

void DelayStartWaitingRoomController::awake()
{
    // Everything is ready before the first frame: its network step may already bring a
    // newcomer, who must get the real countdown.
    m_events = services().rooms->subscribe(*this);
    myPhotonView = kViewId;
    m_view = services().rooms->attachView(myPhotonView, *this);
    timerToStartGame = notFullRoomTimer = maxWaitTime;
    fullRoomTimer = maxFullRoomWaitTime;
    waitRoomTime = kWaitRoomTime;
    auto& manager = m_social;
    if (manager.IsLoggedOnFacebook && playerAvtar && manager.FacebookUserPictureSprite)
        playerAvtar->setPicture(manager.FacebookUserPictureSprite);
    if (mYourText) mYourText->text = services().rooms->nickName();
    PlayerCountUpdate();
    m_sound.ClickOnSerching();
}

void DelayStartWaitingRoomController::onDestroy()
{
    // However the screen ends, the searching sound does not follow into the next one.
    m_sound.StopOnSerching();
}

void DelayStartWaitingRoomController::PlayerCountUpdate()
{
    const RoomService& rooms = *services().rooms;
    playerCount = rooms.currentRoom().playerCount();
    roomSize = rooms.currentRoom().maxPlayers;
    if (playerCountDisplay) playerCountDisplay->text = std::to_string(playerCount) + ":" + std::to_string(roomSize);
    // Full wins over just enough: 2 of 2 runs the full-room timer, while 3 of 4 with a minimum of
    // 2 runs the not-full one.
    if (playerCount == roomSize) {
        readyToStart = true;
    } else if (playerCount < minPlayersToStart) {
        // Too few players again, so both countdowns stop until someone else enters.
        readyToCountDown = false;
        readyToStart = false;
    } else {
        readyToCountDown = true;
    }
}

void DelayStartWaitingRoomController::onPlayerEntered(const RoomPlayer&)
{
    PlayerCountUpdate();
    RoomService& rooms = *services().rooms;
    // Only the master sends, so the phones take their time from one source.
    if (rooms.isMasterClient()) rooms.callOthers(myPhotonView, "RPC_SyncTimer", {timerToStartGame});
}

void DelayStartWaitingRoomController::onPlayerLeft(const RoomPlayer&)
{
    PlayerCountUpdate();
}

void DelayStartWaitingRoomController::onRemoteCall(const RemoteCall& call)
{
    if (call.method != "RPC_SyncTimer") return;
    // The time comes from another phone. A value that is not a number would spread into the
    // timers, and its comparison with zero would fail, so the match would not start.
    if (!call.isFloat(0) || !std::isfinite(call.floatArg(0))) {
        services().log->error("waiting room: RPC_SyncTimer without a usable time, ignored");
        return;
    }
    RPC_SyncTimer(call.floatArg(0));
}

void DelayStartWaitingRoomController::RPC_SyncTimer(float timeIn)
{
    timerToStartGame = notFullRoomTimer = timeIn;
    // The full-room timer is only ever shortened here. With it at 5, a received 10 leaves it at 5,
    // while a received 3 makes it 3.
    if (timeIn < fullRoomTimer) fullRoomTimer = timeIn;
}

void DelayStartWaitingRoomController::update()
{
    // The timers go first, because the strip reads the countdown of this same frame.
    WaitingForMorePlayers();
    scrollStrip(time().deltaTime);
}

void DelayStartWaitingRoomController::WaitingForMorePlayers()
{
    const float t = time().deltaTime;
    if (playerCount <= 1) ResetTimer();
    waitRoomTime -= t;
    if (static_cast<int>(waitRoomTime) == 0) {
        m_sound.StopOnSerching();
        // Nobody came: the computer plays this phone and passes for an online guest, with
        // the online match's chat ("Multi" 1 says so to the computer match, whatever was
        // played before). The room is left at once, so that a stranger who finds it now
        // does not wait for a master who has gone to another match.
        services().settings->setInt(SettingKeys::Multi, 1);
        services().rooms->leaveRoom(false);
        engine().loadScene("SampleScene");
        return;
    }
    if (readyToStart) {
        fullRoomTimer -= t;
        timerToStartGame = fullRoomTimer;
        waitRoomTime = kWaitRoomTime;
    } else if (readyToCountDown) {
        notFullRoomTimer -= t;
        timerToStartGame = notFullRoomTimer;
    }
    if (timerToStartDisplay) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "%02.0f", static_cast<double>(timerToStartGame));
        timerToStartDisplay->text = shown;
    }
    if (timerToStartGame <= 0 && !startingGame) StartGame();
}

void DelayStartWaitingRoomController::scrollStrip(float t)
{
    if (!mbarImage) return;
    if (timerToStartGame != 4.0f) {
        // Scaled by the frame time, so the strip moves at the same pace at any frame rate.
        mbarImage->uvRect.y -= speed * t;
        return;
    }
    // The strip stops on the frame the countdown stands at exactly 4 and shows the opponent.
    speed = 0;
    if (OppAvtar) {
        mbarImage->setPicture(OppAvtar);
        mbarImage->uvRect = Rect{0, 0, 1, 1};
        mbarImage->setNativeSize();
    }
}

void DelayStartWaitingRoomController::ResetTimer()
{
    timerToStartGame = notFullRoomTimer = maxWaitTime;
    fullRoomTimer = maxFullRoomWaitTime;
}

void DelayStartWaitingRoomController::StartGame()
{
    m_sound.StopOnSerching();
    startingGame = true;
    RoomService& rooms = *services().rooms;
    if (!rooms.isMasterClient()) return;
    rooms.closeRoom();
    rooms.loadScene("Multiplayer");
}

void DelayStartWaitingRoomController::DelayCancel()
{
    m_sound.StopOnSerching();
    RoomService& rooms = *services().rooms;
    rooms.leaveRoom(false);
    rooms.disconnect();
    engine().loadScene("MainMenu");
}
