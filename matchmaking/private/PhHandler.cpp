#include "matchmaking/private/PhHandler.h"

#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/InputField.h"

void PhHandler::awake()
{
    m_events = services().rooms->subscribe(*this);
}

namespace {
// The room's code is the server's draw: what a private create names is not used.
constexpr const char* kProposal = "private";

// "... try again in 420 seconds" from the server, as the player reads it; empty without one.
std::string waitFrom(const std::string& message)
{
    const std::string marker = "try again in ";
    const std::size_t at = message.rfind(marker);
    if (at == std::string::npos) return {};
    std::size_t end = at + marker.size();
    int seconds = 0;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9' && seconds < 1000000)
        seconds = seconds * 10 + (message[end++] - '0');
    if (end == at + marker.size() || seconds <= 0) return {};
    if (seconds < 60) return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    const int minutes = (seconds + 59) / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}
}  // namespace

void PhHandler::CreateRoom()
{
    services().log->info("Creating room now");
    roomname.clear();
    m_problem.clear();
    RoomOptions options;
    options.visible = false;  // joined only by its code
    options.maxPlayers = 2;
    m_creating = services().rooms->createRoom(kProposal, options);
    if (!m_creating) m_problem = "Not connected to the game server";
}

void PhHandler::onCreateRoomFailed(ReturnCode code, const std::string& message)
{
    if (!m_creating) return;
    m_creating = false;
    services().log->error("Creating the private room failed: " + message);
    if (code == ReturnCode::TooManyRequests) {
        // Each network may make a few private rooms in a while.
        const std::string wait = waitFrom(message);
        m_problem = "Too many new rooms from your network. Try again in " + (wait.empty() ? "a few minutes" : wait) + ".";
        return;
    }
    if (code == ReturnCode::LimitReached) {
        m_problem = "The game server is busy. Try again in a minute.";
        return;
    }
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
    m_creating = false;
}

void PhHandler::onJoinedRoom()
{
    RoomService& rooms = *services().rooms;
    if (m_creating && !rooms.currentRoom().visible) {
        // The code the server drew for this phone's room.
        roomname = rooms.currentRoom().name;
        m_creating = false;
    }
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
