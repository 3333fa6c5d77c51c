/*
 * Passes typed room names to the room service and lets its events change the screen: joining leads
 * to one scene index, leaving to another. The click methods only send requests; the scene changes
 * when the answer arrives.
 */
#include "matchmaking/private/UIhandler.h"

#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/InputField.h"

void UIhandler::awake()
{
    m_events = services().rooms->subscribe(*this);
}

void UIhandler::OnClick_CreateRoom()
{
    if (!createRoomTF) return;
    RoomOptions options;
    options.maxPlayers = 2;
    // The name goes out as typed, without a check for empty text.
    services().rooms->createRoom(createRoomTF->text, options);
}

void UIhandler::OnClick_JoinRoom()
{
    if (joinRoomTF) services().rooms->joinRoom(joinRoomTF->text);
}

void UIhandler::LeaveRoom()
{
    services().rooms->leaveRoom(false);
}

void UIhandler::onJoinedRoom()
{
    // The room service loads by name, so the index is looked up first; an empty name means there
    // is no such scene, and the player stays here.
    const std::string scene = engine().sceneNameAt(roomSceneIndex);
    if (scene.empty()) return services().log->error("UIhandler: no screen number " + std::to_string(roomSceneIndex));
    services().rooms->loadScene(scene);
}

void UIhandler::onLeftRoom()
{
    engine().loadScene(leftSceneIndex);
}

void UIhandler::onPlayerEntered(const RoomPlayer& player)
{
    // Entries are added but not removed here, so the list records arrivals, not who is present.
    playerInfo.push_back(player);
}

void UIhandler::onJoinRoomFailed(ReturnCode code, const std::string& message)
{
    services().log->info("RoomFailed " + std::to_string(static_cast<int>(code)) + " Message " + message);
}
