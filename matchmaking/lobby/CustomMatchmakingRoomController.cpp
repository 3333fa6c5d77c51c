/*
 * Runs the panel shown while the player is in a room. Joining swaps the list's panel for the
 * room's, and each arrival or departure rebuilds the player entries from the service's current
 * room. The room master gets the start button, which closes the room and loads the match through
 * the service. Leaving swaps the panels back and joins the lobby again after a pause.
 */
#include "matchmaking/lobby/CustomMatchmakingRoomController.h"

#include "platform/Services.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"

namespace {
constexpr float kEntryHeight = 84;
}

void CustomMatchmakingRoomController::awake()
{
    m_events = services().rooms->subscribe(*this);
}

void CustomMatchmakingRoomController::onJoinedRoom()
{
    if (roomPanel) roomPanel->setActive(true);
    if (lobbyPanel) lobbyPanel->setActive(false);
    if (startButton) startButton->setActive(false);
    if (roomNameDisplay) roomNameDisplay->text = std::to_string(services().rooms->currentRoom().playerCount());
    ClearPlayerListings();
    ListPlayers();
}

void CustomMatchmakingRoomController::onPlayerEntered(const RoomPlayer&)
{
    ClearPlayerListings();
    ListPlayers();
}

void CustomMatchmakingRoomController::onPlayerLeft(const RoomPlayer&)
{
    ClearPlayerListings();
    ListPlayers();
    if (services().rooms->isMasterClient() && startButton) startButton->setActive(true);
}

void CustomMatchmakingRoomController::update()
{
    const RoomService& rooms = *services().rooms;
    // Checked on each update, so it also notices when this player becomes room master, for which
    // no handler here listens.
    if (rooms.isMasterClient() && rooms.currentRoom().playerCount() == 2 && startButton) startButton->setActive(true);
}

void CustomMatchmakingRoomController::ClearPlayerListings()
{
    if (!playersContainer) return;
    while (!playersContainer->children().empty()) playersContainer->detach(*playersContainer->children().back());
}

void CustomMatchmakingRoomController::ListPlayers()
{
    if (!playersContainer || !playerListingTemplate) return;
    const CurrentRoom& room = services().rooms->currentRoom();
    float y = 0;
    for (const RoomPlayer& player : room.players) {
        // Entries are clones placed from the top at 0, 84, 168 and so on, in the order of
        // room.players.
        Node& entry = playersContainer->adopt(playerListingTemplate->clone());
        entry.name = "PlayerEntry" + std::to_string(player.actorNumber);
        entry.setActive(true);
        entry.position.y = y;
        y += kEntryHeight;
        if (auto* label = dynamic_cast<Text*>(entry.child(0))) label->text = player.nickName;
    }
    if (roomNameDisplay) roomNameDisplay->text = std::to_string(room.playerCount());
}

void CustomMatchmakingRoomController::StartGameOnClick()
{
    RoomService& rooms = *services().rooms;
    if (!rooms.isMasterClient()) return;
    // Closed before the load is requested, so that nobody new joins a match that is starting.
    rooms.closeRoom();
    rooms.loadScene("Multiplayer");
}

void CustomMatchmakingRoomController::BackOnClick()
{
    if (lobbyPanel) lobbyPanel->setActive(true);
    if (roomPanel) roomPanel->setActive(false);
    RoomService& rooms = *services().rooms;
    rooms.leaveRoom(true);
    rooms.leaveLobby();
    startSequence(rejoinLobby());
}

Sequence CustomMatchmakingRoomController::rejoinLobby()
{
    // The pause puts a second between the leave requests and the new join, instead of sending them
    // all together.
    co_await wait(1.0);
    services().rooms->joinLobby();
}
