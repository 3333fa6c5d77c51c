/*
 * Makes or joins a two-player room and moves to the match once both players are in. A create
 * request keeps its code in m_pending until the service answers: success turns it into roomname, a
 * taken name draws another code, and another failure becomes the problem text.
 */
#include "matchmaking/private/PhHandler.h"

#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Random.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/InputField.h"

void PhHandler::awake()
{
    m_events = services().rooms->subscribe(*this);
}

void PhHandler::CreateRoom()
{
    services().log->info("Creating room now");
    roomname.clear();
    m_problem.clear();
    m_tries = 0;
    askForRoom();
}

void PhHandler::askForRoom()
{
    // Counted before the request, so the first try is number 1 and the 25th is the last: its
    // refusal fails the m_tries check in onCreateRoomFailed.
    ++m_tries;
    // The number has no leading zeros: 42 gives the room name "42", and joining compares the text
    // as typed.
    m_pending = std::to_string(random().range(0, 10000));
    RoomOptions options;
    options.visible = false;  // joined only by its code
    options.maxPlayers = 2;
    if (!services().rooms->createRoom(m_pending, options)) {
        m_pending.clear();
        m_problem = "Not connected to the game server";
    }
}

void PhHandler::onCreateRoomFailed(ReturnCode code, const std::string& message)
{
    // Without a pending code there is no request to retry or report, as after a lost connection.
    if (m_pending.empty()) return;
    if (code == ReturnCode::RoomNameTaken && m_tries < kMaxCodeTries) {
        // Somebody has this code already: draw another one.
        services().log->info("Room code " + m_pending + " is taken, drawing another");
        askForRoom();
        return;
    }
    services().log->error("Creating the private room failed: " + message);
    m_pending.clear();
    m_problem = "Could not make a room. Go back and try again.";
}

void PhHandler::joinOnCreateRoom()
{
    if (!joiRoomInput) return;
    m_problem.clear();
    services().rooms->joinRoom(joiRoomInput->text);
}

void PhHandler::onJoinRoomFailed(ReturnCode code, const std::string&)
{
    // The typed code stays in the field, to be corrected.
    m_problem = code == ReturnCode::RoomFull || code == ReturnCode::RoomClosed ? "That room is already full"
                                                                                 : "No room with that code";
}

void PhHandler::onConnectionLost(ReturnCode, const std::string&)
{
    // The room went with the connection: its code no longer names anything.
    roomname.clear();
    m_pending.clear();
}

void PhHandler::onJoinedRoom()
{
    RoomService& rooms = *services().rooms;
    // Only a room made here matches the pending code; a room joined by a typed code leaves
    // roomname empty.
    if (!m_pending.empty() && rooms.currentRoom().name == m_pending) {
        roomname = m_pending;
        m_pending.clear();
    }
    // The joining player moves at once, while the master waits in update for the second player.
    if (!rooms.isMasterClient()) moveScene();
}

void PhHandler::update()
{
    RoomService& rooms = *services().rooms;
    if (!rooms.isInRoom() || rooms.currentRoom().playerCount() != 2) return;
    if (rooms.isMasterClient() && !isMoveOn) {
        isMoveOn = true;
        moveScene();
        return;
    }
    ++counter;
    // A second chance for the player who is not the master: on the eleventh update with two
    // players inside, the move is asked for again. isMoveOn keeps it to one time.
    if (counter >= 11 && !isMoveOn) {
        isMoveOn = true;
        moveScene();
    }
}

void PhHandler::moveScene()
{
    services().rooms->loadScene("Multiplayer");
}
