#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class InputField;

// The private room: asks the room service for a private room, whose code the server draws,
// for a friend to join; joins a friend's room by the typed code, and takes both phones to the
// online match once two are inside.
class PhHandler : public Component, public RoomListener {
public:
    InputField* joiRoomInput = nullptr;
    // The code of the room this phone made; empty until the room service has made it, so a
    // code on screen always names a room of this player.
    std::string roomname;
    bool isMoveOn = false;
    int counter = 0;

    void awake() override;
    void update() override;

    void CreateRoom();
    void joinOnCreateRoom();
    void moveScene();

    // What went wrong with the last create or join, for the screen to show; empty when fine.
    const std::string& problem() const { return m_problem; }
    // A private room has been asked for and not yet made.
    bool creating() const { return m_creating; }

    void onJoinedRoom() override;
    void onCreateRoomFailed(ReturnCode code, const std::string& message) override;
    void onJoinRoomFailed(ReturnCode code, const std::string& message) override;
    void onConnectionLost(ReturnCode code, const std::string& message) override;

private:
    Subscription m_events;
    bool m_creating = false;
    std::string m_problem;
};
