/*
 * Opens the connection for the private-room screen and follows it to the lobby, where the create
 * and join choices appear. On a new connection the steps arrive as events: connected, then lobby
 * joined. On a connection that is already open, awake calls the same handlers itself. Leaving by
 * either the back key or the back control also disconnects.
 */
#include "matchmaking/private/PhotonConnect.h"

#include "common/BackKey.h"
#include "common/SoundManager.h"
#include "matchmaking/common/RoomConnection.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/Node.h"

void PhotonConnect::awake()
{
    m_events = services().rooms->subscribe(*this);
    RoomService& rooms = *services().rooms;
    services().log->info("Connecting to the room service");
    // An open connection sends no new connected event, so the matching step is run by hand:
    // straight to the choices when already in the lobby, otherwise through the lobby join.
    if (roomConnection::open(services(), versionName)) {
        // Already connected with this version (back from the room list): join the lobby now.
        if (rooms.isInLobby()) onJoinedLobby();
        else onConnectedToMaster(rooms.regionCode());
    }
}

void PhotonConnect::update()
{
    if (leaveOnBackKey(*this, "GameSelection", m_sound)) services().rooms->disconnect();
}

void PhotonConnect::leave()
{
    // Going back to the mode selection gives up the connection, unlike the move to the room list,
    // which keeps it.
    services().rooms->disconnect();
    engine().loadScene("GameSelection");
    m_sound.ClickSound();
}

void PhotonConnect::onConnectedToMaster(const std::string&)
{
    // Later connections come from the connect control, whose Launcher joins the lobby.
    if (!m_firstConnection) return;
    m_firstConnection = false;
    services().rooms->joinLobby();
    services().log->info("Connected to the master server");
}

void PhotonConnect::onJoinedLobby()
{
    // Also runs after a reconnect, undoing the panel switch made by
    // ButtonHandler::onConnectionLost. A panel that is not set is skipped.
    if (ConnectedPanel) ConnectedPanel->setActive(true);
    if (ConnectingPanel) ConnectingPanel->setActive(false);
}
