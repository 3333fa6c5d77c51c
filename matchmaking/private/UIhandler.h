#pragma once
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class InputField;

// A plain room panel: make or join a room by a typed name; inside a room the app moves to its
// second screen, and back to its first when the room is left.
class UIhandler : public Component, public RoomListener {
public:
    InputField* createRoomTF = nullptr;
    InputField* joinRoomTF = nullptr;
    // The players who entered the room while this phone was in it.
    std::vector<RoomPlayer> playerInfo;
    // The screens of the app's list that a room leads to and that leaving it returns to.
    int roomSceneIndex = 1;
    int leftSceneIndex = 0;

    void awake() override;

    void OnClick_CreateRoom();
    void OnClick_JoinRoom();
    void LeaveRoom();

    void onJoinedRoom() override;
    void onLeftRoom() override;
    void onPlayerEntered(const RoomPlayer& player) override;
    void onJoinRoomFailed(ReturnCode code, const std::string& message) override;

private:
    Subscription m_events;
};
