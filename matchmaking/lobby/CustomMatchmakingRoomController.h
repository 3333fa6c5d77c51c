#pragma once
#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class Node;
class Text;

// The panel inside a room of the room list: who is in it, and for the room master the start
// control that takes everyone to the online match.
class CustomMatchmakingRoomController : public Component, public RoomListener {
public:
    Node* lobbyPanel = nullptr;
    Node* roomPanel = nullptr;
    Node* startButton = nullptr;
    Node* playersContainer = nullptr;
    // One player entry, hidden; its first child is the text with the nickname.
    Node* playerListingTemplate = nullptr;
    Text* roomNameDisplay = nullptr;

    void awake() override;
    void update() override;

    void onJoinedRoom() override;
    void onPlayerEntered(const RoomPlayer& player) override;
    void onPlayerLeft(const RoomPlayer& player) override;

    void StartGameOnClick();
    void BackOnClick();
    void ClearPlayerListings();
    void ListPlayers();

private:
    Sequence rejoinLobby();
    Subscription m_events;
};
