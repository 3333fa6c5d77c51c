#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class SoundManager;

class Node;
class Text;
class PhHandler;

// The private-room screen's controls: create, the join choice, join, and the share of the
// room code with an invitation.
class ButtonHandler : public Component, public RoomListener {
public:
    // sound: the world's sound player.
    explicit ButtonHandler(SoundManager& sound) : m_sound(sound) {}

    PhHandler* photonHandler = nullptr;
    Text* mCodeText = nullptr;
    Node* ConnectingPanel = nullptr;
    Node* ConnectedPanel = nullptr;
    Node* DisconectPanel = nullptr;
    Node* shareCodePanel = nullptr;
    // The share control, usable once the room exists.
    Node* shareButton = nullptr;
    // Under the code: waiting for the friend, or what went wrong.
    Text* statusText = nullptr;
    // Under the code input: why the join failed.
    Text* joinMessage = nullptr;
    // What the share did, when the platform does not show it itself (the desktop's clipboard).
    Text* shareNotice = nullptr;
    std::string subject = "  Join me for a round of TAVO PUZZLE game using the Private Match CODE";
    std::string subject1 = "  Click On the link to download this awesome , fun game TAVO PUZZLE GAME";
    std::string body;

    void awake() override;
    void update() override;
    // The room and the lobby went with the connection: back to the connecting panel, under
    // the connection-lost layer, until the lobby is joined again.
    void onConnectionLost(ReturnCode code, const std::string& message) override;

    void onClickCreateRoom();
    void OnClickJoinRoomScene();
    void OnClickJoinRoom();
    void shareClick();
    void ShareAndroidText();
    // The invitation for the room code.
    std::string invitationText() const;

private:
    SoundManager& m_sound;
    Subscription m_events;
};
