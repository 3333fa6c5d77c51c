#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class InputField;

// The private room: makes a room named by a fresh code for a friend to join, joins a friend's
// room by the typed code, and takes both phones to the online match once two are inside.
class PhHandler : public Component, public RoomListener {
public:
    // Codes tried when the drawn code names a room that already exists.
    static constexpr int kMaxCodeTries = 25;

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
    // The code asked for and not yet confirmed.
    const std::string& pendingCode() const { return m_pending; }

    void onJoinedRoom() override;
    void onCreateRoomFailed(ReturnCode code, const std::string& message) override;
    void onJoinRoomFailed(ReturnCode code, const std::string& message) override;
    void onConnectionLost(ReturnCode code, const std::string& message) override;

private:
    void askForRoom();
    Subscription m_events;
    std::string m_pending;
    std::string m_problem;
    int m_tries = 0;
};
