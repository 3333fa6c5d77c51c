/*
 * Runs the search for an opponent as a chain of room service events: try a random room, create one
 * if that fails, and after a refused create wait and try again. m_searching is the switch for the
 * whole chain; cancelling or losing the connection clears it, and late events then do nothing.
 * m_retry holds the one waiting retry.
 */
#include "matchmaking/random/DelayStartLobbyController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "matchmaking/random/NetworkController.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"

void DelayStartLobbyController::awake()
{
    m_events = services().rooms->subscribe(*this);
}

void DelayStartLobbyController::show(Node* n, bool on)
{
    if (n) n->setActive(on);
}

void DelayStartLobbyController::onConnectedToMaster(const std::string&)
{
    services().rooms->setAutomaticallySyncScene(true);
    show(delayStartButton, true);
    // The search starts by itself on connecting, so the start button shown above is hidden again
    // at once.
    DelayStart();
}

void DelayStartLobbyController::DelayStart()
{
    show(delayStartButton, false);
    show(delayCancelButton, true);
    // Set before any request, since the failure handlers ignore their events while it is false.
    m_searching = true;
    m_failures = 0;
    if (statusText) statusText->text = "Looking for a player...";
    RoomService& rooms = *services().rooms;
    if (!rooms.isConnected()) {
        // The connection went away since the last search: make it again; the connected
        // event starts the search.
        if (statusText) statusText->text = "Connecting...";
        if (auto* network = scene().findComponent<NetworkController>()) network->Connect();
        // Nothing is asked of the service yet: onConnectedToMaster calls DelayStart again, and
        // that second pass reaches joinRandomRoom.
        return;
    }
    rooms.joinRandomRoom();
    services().log->info("Delay Start");
}

void DelayStartLobbyController::onJoinRandomFailed(ReturnCode, const std::string&)
{
    // A failure that arrives after a cancel must not make a room.
    if (m_searching) CreateRoom();
}

void DelayStartLobbyController::CreateRoom()
{
    services().log->info("Creating room now");
    const int n = random().range(0, 10000);
    RoomOptions options;
    options.visible = true;
    options.open = true;
    options.maxPlayers = roomSize;
    services().rooms->createRoom("Room" + std::to_string(n), options);
    services().log->info(std::to_string(n));
}

void DelayStartLobbyController::onCreateRoomFailed(ReturnCode, const std::string&)
{
    if (!m_searching) return;
    services().log->info("Failed to create room... trying again");
    // No limit on the tries while the player searches, but never in a tight loop: each
    // refusal in a row doubles the pause, up to the longest.
    const float pause = std::min(longestRetryPause, firstRetryPause * std::pow(2.f, static_cast<float>(m_failures)));
    // Raised after the pause is worked out, so the first refusal uses power 0. With 0.1 and 2 as
    // limits the pauses are 0.1, 0.2, 0.4, 0.8, 1.6 and then 2 seconds, because 3.2 is over the
    // longest.
    ++m_failures;
    // Stopping the earlier retry first keeps two of them from creating rooms side by side.
    m_retry.stop();
    m_retry = startSequence(retryAfterPause(pause));
}

Sequence DelayStartLobbyController::retryAfterPause(float seconds)
{
    co_await wait(seconds);
    // Checked again after the wait, as the player may have cancelled or entered a room meanwhile.
    if (m_searching && !services().rooms->isInRoom()) CreateRoom();
}

void DelayStartLobbyController::onConnectionLost(ReturnCode, const std::string&)
{
    m_searching = false;
    m_retry.stop();
    show(delayCancelButton, false);
    show(delayStartButton, true);
    if (statusText) statusText->text = "No connection to the game server. Tap Start to try again.";
}

void DelayStartLobbyController::DelayCancel()
{
    // Cleared before leaving the room, so that no event set off by the cancel continues the
    // search.
    m_searching = false;
    m_retry.stop();
    show(delayCancelButton, false);
    show(delayStartButton, true);
    if (statusText) statusText->text = "Search stopped";
    services().rooms->leaveRoom(false);
}
