// The lobby's list of rooms as this client keeps it: pages and changes merged by name, at
// most kMaxLobbyRooms entries.
#include "platform/rooms/WebSocketRoomClient.h"

#include "protocol/ClientMessage.h"
#include "protocol/TextRules.h"

using CM = ClientMessage;
using SM = ServerMessage;

bool WebSocketRoomClient::on(const SM::LobbyJoined&)
{
    clearLobby();
    m_inLobby = true;
    emit([](RoomListener& l) { l.onJoinedLobby(); });
    return true;
}

bool WebSocketRoomClient::on(const SM::LobbyLeft&)
{
    clearLobby();
    emit([](RoomListener& l) { l.onLeftLobby(); });
    return true;
}

bool WebSocketRoomClient::validRoomEntries(const std::vector<RoomListEntry>& rooms) const
{
    for (const RoomListEntry& r : rooms)
        if (!TextRules::isValidName(r.name) || r.maxPlayers < 1 || r.playerCount > r.maxPlayers) return false;
    return true;
}

void WebSocketRoomClient::clearLobby()
{
    m_inLobby = false;
    m_lobbyHasMore = false;
    m_pageRequested = false;
    m_lobbyFullLogged = false;
    m_lobbyRooms.clear();
    m_lobbyIndex.clear();
}

// One room's latest state: replaces the entry of that name, drops it when it is no longer
// listable; constant time, so a huge list costs no more per entry than a short one.
void WebSocketRoomClient::mergeLobbyEntry(const RoomListEntry& entry)
{
    const auto it = m_lobbyIndex.find(entry.name);
    if (it != m_lobbyIndex.end()) {
        const std::size_t slot = it->second;
        if (entry.listable()) {
            m_lobbyRooms[slot] = entry;
            return;
        }
        m_lobbyIndex.erase(it);
        if (slot != m_lobbyRooms.size() - 1) {
            m_lobbyRooms[slot] = std::move(m_lobbyRooms.back());
            m_lobbyIndex[m_lobbyRooms[slot].name] = slot;
        }
        m_lobbyRooms.pop_back();
        return;
    }
    if (!entry.listable()) return;
    if (m_lobbyRooms.size() >= kMaxLobbyRooms) {
        if (!m_lobbyFullLogged) m_log.info("rooms: the lobby list holds its most rooms; further rooms are left out");
        m_lobbyFullLogged = true;
        return;
    }
    m_lobbyIndex.emplace(entry.name, m_lobbyRooms.size());
    m_lobbyRooms.push_back(entry);
}

bool WebSocketRoomClient::on(const SM::RoomList& m)
{
    if (!validRoomEntries(m.rooms)) return false;
    if (!m_inLobby) return true;
    for (const RoomListEntry& r : m.rooms) mergeLobbyEntry(r);
    emit([&m](RoomListener& l) { l.onRoomListUpdate(m.rooms); });
    return true;
}

bool WebSocketRoomClient::on(const SM::RoomPage& m)
{
    if (!validRoomEntries(m.rooms)) return false;
    if (!m_inLobby) return true;
    if (m.first) {
        m_lobbyRooms.clear();
        m_lobbyIndex.clear();
        m_lobbyFullLogged = false;
    }
    for (const RoomListEntry& r : m.rooms) mergeLobbyEntry(r);
    m_lobbyHasMore = m.more;
    m_pageRequested = false;
    emit([&m](RoomListener& l) { l.onRoomListUpdate(m.rooms); });
    return true;
}

bool WebSocketRoomClient::joinLobby()
{
    if (m_link != Link::Up) {
        m_log.info("rooms: join lobby ignored, not connected");
        return false;
    }
    if (m_roomState != RoomState::None) {
        m_log.info("rooms: join lobby ignored, in a room");
        return false;
    }
    return send(CM{CM::JoinLobby{}});
}

bool WebSocketRoomClient::leaveLobby()
{
    if (m_link != Link::Up) return false;
    return send(CM{CM::LeaveLobby{}});
}

bool WebSocketRoomClient::requestMoreRooms()
{
    if (!m_inLobby || !m_lobbyHasMore) return false;
    // One page at a time: the next request waits for this page.
    m_lobbyHasMore = false;
    m_pageRequested = true;
    return send(CM{CM::MoreRooms{}});
}
