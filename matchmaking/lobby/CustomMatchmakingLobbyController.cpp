/*
 * Keeps the lobby's room list and shows it through a small pool of reused rows. Once connected,
 * connectLobby sets the player's name and joins the lobby; room updates then change roomListings
 * and mark the list dirty. update() notices that, or a scroll, and refreshRows fills the rows in
 * view and asks for another page when the end is near. m_pagePending and m_pageRetryAt steer those
 * requests and are reset whenever the lobby or the connection goes away.
 */
#include "matchmaking/lobby/CustomMatchmakingLobbyController.h"

#include <charconv>
#include <cmath>

#include "common/FacebookAndPlayFabManager.h"
#include "common/SettingKeys.h"
#include "matchmaking/common/RoomConnection.h"
#include "matchmaking/lobby/RoomButton.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/GameTime.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

void CustomMatchmakingLobbyController::awake()
{
    // Subscribing comes before the connection is opened, so that its events find this listener.
    m_events = services().rooms->subscribe(*this);
    if (roomButtonTemplate && roomsContainer) {
        for (int i = 0; i < rowPoolSize; ++i) {
            Node& row = roomsContainer->adopt(roomButtonTemplate->clone());
            const std::string name = "RoomRow" + std::to_string(i);
            // The lookup uses the template's node names, so it must come before the texts are
            // renamed. Row 0 ends up as RoomRow0 with RoomRow0Name and RoomRow0Size.
            auto* nameText = row.findAs<Text>("RoomName");
            auto* sizeText = row.findAs<Text>("RoomSize");
            row.name = name;
            if (nameText) nameText->name = name + "Name";
            if (sizeText) sizeText->name = name + "Size";
            auto& button = scene().add<RoomButton>(m_sound);
            button.node = &row;
            button.nameText = nameText;
            button.sizeText = sizeText;
            // The callback refers to the scene's RoomButton component, not to a copy, so that
            // component must live as long as the row can be clicked.
            if (auto* b = dynamic_cast<Button*>(&row)) b->onClick = [&button] { button.JoinRoomOnClick(); };
            row.setActive(false);
            m_rows.push_back(&button);
        }
    }
    RoomService& rooms = *services().rooms;
    // With the connection already up no connected event follows, so the handler is called by hand;
    // otherwise the list would never start.
    if (roomConnection::open(services(), versionName)) onConnectedToMaster(rooms.regionCode());
}

void CustomMatchmakingLobbyController::onConnectedToMaster(const std::string&)
{
    connectLobby();
}

// Starts the list from nothing, both after a connect and when the player reopens it. The old
// listings and page state go first, because the rooms that follow are a fresh listing.
void CustomMatchmakingLobbyController::connectLobby()
{
    RoomService& rooms = *services().rooms;
    rooms.setAutomaticallySyncScene(true);
    if (lobbyConnectButton) lobbyConnectButton->setActive(true);
    roomListings.clear();
    m_overflow = false;
    m_dirty = true;
    forgetPageRequest();

    std::string nick = services().settings->getString(SettingKeys::NickName);
    if (nick.empty()) nick = "Player " + std::to_string(random().range(0, 1000));
    rooms.setNickName(nick);
    // Logged on to the social network, the field still shows the name the room uses, so
    // that what the player sees is what the others see.
    if (playerNameInput) playerNameInput->text = nick;

    if (mainPanel) mainPanel->setActive(false);
    if (lobbyPanel) lobbyPanel->setActive(true);
    // Back from the private rooms the phone may already sit in the lobby.
    if (rooms.isInLobby()) OnRoomListUpdate(rooms.lobbyRooms());
    else rooms.joinLobby();
}

void CustomMatchmakingLobbyController::onJoinedLobby()
{
    // The server lists every room anew after a join.
    roomListings.clear();
    // The flags belong to the listing just cleared, so they are reset with it.
    m_overflow = false;
    m_dirty = true;
    forgetPageRequest();
}

// Out of the lobby no page can arrive any more; back in it, the first page comes by itself.
void CustomMatchmakingLobbyController::onLeftLobby()
{
    forgetPageRequest();
}

void CustomMatchmakingLobbyController::onDisconnected()
{
    forgetPageRequest();
}

void CustomMatchmakingLobbyController::onConnectionLost(ReturnCode, const std::string&)
{
    forgetPageRequest();
}

// The server refuses page requests that come too fast; the list asks again a little later.
void CustomMatchmakingLobbyController::onOperationRefused(ReturnCode code, const std::string&)
{
    // Other operations can be refused too, so the refusal counts as the page's only while one is
    // pending. Refused at 20.0 seconds, the page is due again at 21.0.
    if (code != ReturnCode::TooManyRequests || !m_pagePending) return;
    m_pagePending = false;
    m_pageRetryAt = time().unscaledTime + kPageRetrySeconds;
}

void CustomMatchmakingLobbyController::forgetPageRequest()
{
    m_pagePending = false;
    // Zero means that no retry is waiting, which is why the readers test for a value above zero.
    m_pageRetryAt = 0;
}

// Takes effect at once in the room service and is stored as well, so that connectLobby finds the
// same name next time.
void CustomMatchmakingLobbyController::PlayerNameUpdateInputChanged(InputField& field)
{
    services().rooms->setNickName(field.text);
    services().settings->setString(SettingKeys::NickName, field.text);
}

void CustomMatchmakingLobbyController::RoomNameInputChanged(InputField& field)
{
    roomName = field.text;
}

void CustomMatchmakingLobbyController::OnRoomSizeInputChanged(const std::string& text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be one number that fits an int. "12" passes; "3a" stops at the letter,
    // and an empty or too large text gives an error, so in those cases the earlier size stays.
    if (ec != std::errc() || end != text.data() + text.size()) {
        services().log->info("Room size '" + text + "' is not a whole number; kept " + std::to_string(roomSize));
        return;
    }
    roomSize = value;
}

void CustomMatchmakingLobbyController::JoinLobbyOnClick()
{
    // Without a connection the lobby cannot be joined yet; onConnectedToMaster runs connectLobby
    // once it is up.
    if (!services().rooms->isConnected()) {
        roomConnection::open(services(), versionName);
        return;
    }
    connectLobby();
}

void CustomMatchmakingLobbyController::CreateRoomOnClick()
{
    services().log->info("Creating room now");
    roomSize = 2;
    if (lobbyMessage) lobbyMessage->text.clear();
    RoomOptions options;
    options.visible = true;
    options.open = true;
    options.maxPlayers = roomSize;
    services().rooms->createRoom(roomName, options);
}

void CustomMatchmakingLobbyController::onCreateRoomFailed(ReturnCode code, const std::string& message)
{
    services().log->info("Tried to create a new room but failed: " + message);
    if (!lobbyMessage) return;
    // Names of digits alone are the codes of private rooms, which the server keeps out of the lobby.
    const bool digitsOnly = !roomName.empty() && roomName.find_first_not_of("0123456789") == std::string::npos;
    // The order matters: the digits case must come before the general InvalidName case. "4711"
    // refused as invalid asks for a letter, while an empty name, which digitsOnly excludes, asks
    // for a name.
    lobbyMessage->text = code == ReturnCode::RoomNameTaken ? "There is already a room with that name"
                         : code == ReturnCode::InvalidName && digitsOnly
                             ? "Add a letter: numbers are room codes"
                         : code == ReturnCode::InvalidName ? "Type a name for the room first"
                                                           : "Could not make the room";
}

void CustomMatchmakingLobbyController::onJoinRoomFailed(ReturnCode code, const std::string&)
{
    if (lobbyMessage)
        lobbyMessage->text = code == ReturnCode::RoomFull ? "That room has just filled up" : "That room is no longer open";
}

// Leaves the lobby but keeps the connection, so that JoinLobbyOnClick can go straight to
// connectLobby.
void CustomMatchmakingLobbyController::MatchmakingCancelOnClick()
{
    if (mainPanel) mainPanel->setActive(true);
    if (lobbyPanel) lobbyPanel->setActive(false);
    services().rooms->leaveLobby();
}

void CustomMatchmakingLobbyController::onRoomListUpdate(const std::vector<RoomListEntry>& rooms)
{
    // A page asked for arrives as a room-list update: the next one may be asked for.
    m_pagePending = false;
    // The shared part is separate because connectLobby also feeds it rooms the service already
    // holds, which answer no page request.
    OnRoomListUpdate(rooms);
}

std::function<bool(const RoomListEntry&)> CustomMatchmakingLobbyController::ByName(const std::string& name)
{
    // The name is captured by value, so the returned function stays valid after the argument is
    // gone.
    return [name](const RoomListEntry& room) { return room.name == name; };
}

// An update is a list of changes, not the full lobby. A room already listed is taken out first and
// added again with its new data, which avoids duplicates; one that is now empty, closed, hidden or
// removed is not added back and so disappears.
void CustomMatchmakingLobbyController::OnRoomListUpdate(const std::vector<RoomListEntry>& rooms)
{
    for (const RoomListEntry& room : rooms) {
        if (const RoomListEntry* listed = roomListings.find(room.name); listed && ByName(room.name)(*listed))
            roomListings.remove(room.name);
        if (room.playerCount >= 1 && room.open && room.visible && !room.removed) ListRoom(room);
    }
    m_dirty = true;
}

void CustomMatchmakingLobbyController::ListRoom(const RoomListEntry& room)
{
    if (!roomListings.append(room)) m_overflow = true;
    m_dirty = true;
}

void CustomMatchmakingLobbyController::update()
{
    const float offset = roomsView ? roomsView->scrollOffset() : 0;
    // While a refused page waits, neither the list nor the scroll offset need change, so the due
    // time has to trigger a refresh by itself.
    const bool retryDue = m_pageRetryAt > 0 && time().unscaledTime >= m_pageRetryAt;
    if (m_dirty || offset != m_shownOffset || retryDue) refreshRows();
}

void CustomMatchmakingLobbyController::refreshRows()
{
    m_dirty = false;
    const float offset = roomsView ? roomsView->scrollOffset() : 0;
    m_shownOffset = offset;
    const std::size_t count = roomListings.size();
    // The content is never shorter than the view. In a view 490 high, 3 rooms need 276 and get
    // 490, while 10 rooms get 920.
    if (roomsContainer && roomsView)
        roomsContainer->size.y = std::max(roomsView->size.y, static_cast<float>(count) * kRowHeight);
    // Index of the topmost room in view: an offset of 200 gives 2, whose row sits at 184. The
    // clamp matters because a negative offset must not be cast to an unsigned index.
    const auto first = static_cast<std::size_t>(std::max(0.f, std::floor(offset / kRowHeight)));
    std::size_t i = 0;
    // Must hand over at most m_rows.size() rooms, since i indexes the pool without a check.
    roomListings.forRange(first, m_rows.size(), [&](const RoomListEntry& room) {
        RoomButton& row = *m_rows[i];
        row.SetRoom(room.name, room.maxPlayers, room.playerCount);
        row.node->position.y = static_cast<float>(first + i) * kRowHeight;
        row.node->setActive(true);
        ++i;
    });
    // Rows left over, at the end of the list or when it is short, are hidden and lose their room
    // name, so they no longer stand for a room shown earlier.
    for (; i < m_rows.size(); ++i) {
        m_rows[i]->roomName.clear();
        m_rows[i]->node->setActive(false);
    }
    // Runs before the count text is made, because it may set m_pagePending, which the text reads.
    askForMoreRooms(first);
    if (roomCountText) {
        const bool more = !roomListings.full() && (m_pagePending || services().rooms->lobbyHasMoreRooms());
        if (count == 0 && !more) roomCountText->text = "No open rooms yet - make one!";
        else if (m_overflow) roomCountText->text = "Showing the first " + std::to_string(count) + " rooms";
        else
            roomCountText->text = std::to_string(count) + (count == 1 ? " open room" : " open rooms") +
                                  (more ? " so far, more below" : "");
    }
}

// Asks for the next page once the rows in view come within a view's height of the end of
// the rooms listed so far, so that the page is usually there before the player reaches it.
// Only one page is asked for at a time, and none once the list is full.
void CustomMatchmakingLobbyController::askForMoreRooms(std::size_t firstShown)
{
    RoomService& rooms = *services().rooms;
    if (m_pagePending || roomListings.full() || !rooms.lobbyHasMoreRooms()) return;
    if (m_pageRetryAt > 0) {
        if (time().unscaledTime < m_pageRetryAt) return;
        // Clearing the time once it has passed stops update() from seeing a retry as due on later
        // frames.
        m_pageRetryAt = 0;
    }
    const std::size_t rowsInView = std::max<std::size_t>(m_rows.size(), 1);
    // With 7 rows and 50 rooms listed, nothing is asked for up to first row 35 (35 + 14 = 49);
    // from row 36 on, the page is requested.
    if (firstShown + 2 * rowsInView < roomListings.size()) return;
    // When the call returns false nothing counts as pending, so a later refresh can try again.
    m_pagePending = rooms.requestMoreRooms();
}
