#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class SoundManager;

class Node;

// Connects the private-room screen to the room service, joins the lobby, swaps the
// connecting panel for the create and join choices, and takes the back key.
class PhotonConnect : public Component, public RoomListener {
public:
    // sound: the world's sound player.
    explicit PhotonConnect(SoundManager& sound) : m_sound(sound) {}

    std::string versionName = "0.1";
    Node* ConnectingPanel = nullptr;
    Node* ConnectedPanel = nullptr;

    void awake() override;
    void update() override;
    // The back key, and the screen's back control: disconnect and return to the mode selection.
    void leave();

    void onConnectedToMaster(const std::string& regionCode) override;
    void onJoinedLobby() override;

private:
    SoundManager& m_sound;
    Subscription m_events;
    bool m_firstConnection = true;
};
