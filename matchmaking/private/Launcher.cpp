/*
 * Reconnects on request: a click opens the connection, the connected event joins the lobby, and
 * the lobby event hides the lost screen and shows the badge.
 */
#include "matchmaking/private/Launcher.h"

#include "matchmaking/common/RoomConnection.h"
#include "platform/Services.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/Node.h"

void Launcher::awake()
{
    m_events = services().rooms->subscribe(*this);
}

void Launcher::OnClick_ConnectBtn()
{
    // Set before open, because onConnectedToMaster does nothing without it.
    m_connecting = true;
    // When open reports a connection that is already there, the handler is called directly instead
    // of waiting for an event.
    if (roomConnection::open(services(), versionName)) onConnectedToMaster(services().rooms->regionCode());
}

void Launcher::onConnectedToMaster(const std::string&)
{
    // The screen's own first connection joins the lobby through PhotonConnect.
    if (!m_connecting) return;
    m_connecting = false;
    services().rooms->joinLobby();
}

void Launcher::onConnectionLost(ReturnCode, const std::string&)
{
    m_connecting = false;
    if (connectedScreen) connectedScreen->setActive(false);
    if (disconnectedScreen) disconnectedScreen->setActive(true);
}

void Launcher::onJoinedLobby()
{
    if (disconnectedScreen && disconnectedScreen->active()) disconnectedScreen->setActive(false);
    if (connectedScreen) connectedScreen->setActive(true);
}
