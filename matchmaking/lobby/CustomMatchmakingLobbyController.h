#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "matchmaking/lobby/RoomListings.h"
#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class SoundManager;

class InputField;
class Node;
class RoomButton;
class ScrollView;
class Text;

// The room list: the player's name, the rooms of the lobby with their player counts, and
// making a room by name. However many rooms the lobby has, the list keeps a bounded number
// and only the rows in view exist as buttons, re-filled as the player scrolls. The server
// hands the list out a page at a time; scrolling near the end of what has arrived asks for
// the next page, one page at a time, while the list has room for it.
class CustomMatchmakingLobbyController : public Component, public RoomListener {
public:
    // Most rooms listed at once; rooms beyond them are left out until the list has room.
    static constexpr std::size_t kMaxListings = 1000;

    // sound: the world's sound player, for the room rows it makes.
    explicit CustomMatchmakingLobbyController(SoundManager& sound) : m_sound(sound) {}
    static constexpr float kRowHeight = 92;
    // After the server refused a page request for its rate, the next one waits this long.
    static constexpr double kPageRetrySeconds = 1.0;

    Node* lobbyConnectButton = nullptr;
    Node* lobbyPanel = nullptr;
    Node* mainPanel = nullptr;
    InputField* playerNameInput = nullptr;
    std::string roomName;
    int roomSize = 2;
    RoomListings roomListings{kMaxListings};
    // The scroll view's content, holding the visible rows in list order.
    Node* roomsContainer = nullptr;
    ScrollView* roomsView = nullptr;
    // One room button, hidden; the rows are made from it.
    Node* roomButtonTemplate = nullptr;
    // Rows made from the template: enough to fill the view while it scrolls.
    int rowPoolSize = 9;
    Text* roomCountText = nullptr;
    Text* lobbyMessage = nullptr;
    std::string versionName = "0.1";

    void awake() override;
    void update() override;

    void onConnectedToMaster(const std::string& regionCode) override;
    void onJoinedLobby() override;
    void onLeftLobby() override;
    void onDisconnected() override;
    void onConnectionLost(ReturnCode code, const std::string& message) override;
    void onOperationRefused(ReturnCode code, const std::string& message) override;
    void onRoomListUpdate(const std::vector<RoomListEntry>& rooms) override;
    void onCreateRoomFailed(ReturnCode code, const std::string& message) override;
    // A listed room filled up or closed before the join arrived: the list stays as it is.
    void onJoinRoomFailed(ReturnCode code, const std::string& message) override;

    void PlayerNameUpdateInputChanged(InputField& field);
    void RoomNameInputChanged(InputField& field);
    void OnRoomSizeInputChanged(const std::string& text);
    // Opens the room list again after it was closed.
    void JoinLobbyOnClick();
    void CreateRoomOnClick();
    void MatchmakingCancelOnClick();
    void OnRoomListUpdate(const std::vector<RoomListEntry>& rooms);
    void ListRoom(const RoomListEntry& room);
    static std::function<bool(const RoomListEntry&)> ByName(const std::string& name);

    // The rows that exist as buttons.
    const std::vector<RoomButton*>& rows() const { return m_rows; }
    // Rooms of the lobby that did not fit the list.
    bool overflowing() const { return m_overflow; }
    // A further page of rooms was asked for and has not arrived yet.
    bool pagePending() const { return m_pagePending; }

private:
    void connectLobby();
    void refreshRows();
    void askForMoreRooms(std::size_t firstShown);
    void forgetPageRequest();
    SoundManager& m_sound;
    Subscription m_events;
    std::vector<RoomButton*> m_rows;
    bool m_dirty = true;
    bool m_overflow = false;
    float m_shownOffset = -1;
    bool m_pagePending = false;
    double m_pageRetryAt = 0;  // unscaled time before which no page is asked for
};
