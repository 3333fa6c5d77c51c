// Getting back into the room after this client's own connection dropped: the attempts, the
// rejoin request with what was read, the room as it is now, and the own writes sent again.
#include "platform/rooms/WebSocketRoomClient.h"

#include <algorithm>

#include "platform/rooms/ClientConnection.h"
#include "platform/rooms/RoomClientClock.h"
#include "protocol/ClientMessage.h"
#include "protocol/ProtocolLimits.h"
#include "protocol/TextRules.h"

using CM = ClientMessage;
using SM = ServerMessage;
using room_client::steadySeconds;

bool WebSocketRoomClient::mayRejoinAfter(ReturnCode code) const
{
    if (m_rejoinSeconds <= 0) return false;
    // A first drop: only a connection that ended without a word from the server. A goodbye
    // (the server stopping, a protocol error) is not worth coming back to.
    if (m_roomState == RoomState::In) return m_fatalCode == ReturnCode::Ok && !m_rejoinSecret.empty();
    // An attempt that failed is tried again while time is left.
    if (m_roomState != RoomState::Rejoining) return false;
    const bool transport = code == ReturnCode::Ok || code == ReturnCode::ConnectionClosed ||
                           code == ReturnCode::ConnectionFailed || code == ReturnCode::ConnectionRefused ||
                           code == ReturnCode::NoWelcome;
    return transport && steadySeconds() < m_rejoinGiveUpAt;
}

void WebSocketRoomClient::scheduleRejoin(const std::string& why)
{
    resetLink();
    const double now = steadySeconds();
    if (m_roomState != RoomState::Rejoining) {
        m_roomState = RoomState::Rejoining;
        m_rejoinGiveUpAt = now + m_rejoinSeconds;
        m_rejoinDelay = 0;  // the first attempt goes at once
        m_pending.clear();
        m_log.error("rooms: connection lost in room " + m_room.name + " (" + why + "); getting back in");
        const std::uint64_t session = m_session;
        emit([](RoomListener& l) { l.onReconnecting(); });
        if (session != m_session || m_roomState != RoomState::Rejoining) return;
    } else {
        m_rejoinDelay = std::clamp(m_rejoinDelay * 2, 0.25, 2.0);
        m_log.info("rooms: rejoin attempt failed (" + why + "); trying again");
    }
    m_nextRejoinAt = now + m_rejoinDelay;
}

// Called every poll: opens the next attempt when it is due, gives up when time is out.
void WebSocketRoomClient::continueRejoin()
{
    if (m_roomState != RoomState::Rejoining) return;
    const double now = steadySeconds();
    if (now >= m_rejoinGiveUpAt) {
        if (m_connection) m_retired.push_back(std::move(m_connection));
        resetLink();
        failRejoin(ReturnCode::ConnectionFailed, "could not get back into the room in time");
        return;
    }
    if (m_connection || now < m_nextRejoinAt) return;
    openConnection();
}

void WebSocketRoomClient::sendRejoinRequest()
{
    CM::RejoinRoom request{m_room.name, m_rejoinSecret, {}};
    for (const NetworkObject& o : m_objects)
        if (!o.isMine && request.read.size() < ProtocolLimits::kMaxStreamCounts) {
            const auto count = m_streamCounts.find(o.id);
            request.read.push_back({o.id, count == m_streamCounts.end() ? 0u : count->second});
        }
    m_log.info("rooms: reconnected; rejoining room " + m_room.name);
    send(CM{std::move(request)});
}

void WebSocketRoomClient::failRejoin(ReturnCode code, const std::string& message)
{
    m_log.error("rooms: could not rejoin room " + m_room.name + ": " + message);
    const bool linkUp = m_link == Link::Up || m_link == Link::Connecting;
    if (linkUp) {
        // The server is there but kept no place: stay connected, out of the room.
        clearRoom();
        m_roomState = RoomState::None;
    } else {
        resetSession();
    }
    const std::uint64_t session = m_session;
    emit([code, &message](RoomListener& l) { l.onRejoinFailed(code, message); });
    if (!linkUp && session == m_session)
        emit([code, &message](RoomListener& l) { l.onConnectionLost(code, message); });
}

bool WebSocketRoomClient::finishRejoin(const SM::JoinedRoom& m)
{
    if (!validJoinedRoom(m) || m.name != m_room.name || m.localActor != m_room.localActor) return false;
    const CurrentRoom before = std::move(m_room);
    m_room = roomFrom(m);
    m_rejoinSecret = m.rejoinSecret;
    m_roomState = RoomState::In;
    m_knownObjects.clear();
    m_awaitingPosition.clear();
    m_gapWatch.clear();
    m_toldReads.clear();  // the server counts from the rejoin's counts; the next report says more
    for (const NetworkObject& o : m_objects)
        if (m_room.findPlayer(o.ownerActor)) {
            m_knownObjects.insert(o.id);
            if (o.isMine) m_awaitingPosition.insert(o.id);
            else m_gapWatch.insert(o.id);
        }
    m_log.info("rooms: rejoined room " + m_room.name);
    const std::uint64_t session = m_session;
    announceRoomChanges(before);
    if (session == m_session && m_roomState == RoomState::In) emit([](RoomListener& l) { l.onRejoined(); });
    return true;
}

// What changed in the room while this client was away, told as the events it missed.
void WebSocketRoomClient::announceRoomChanges(const CurrentRoom& before)
{
    const std::uint64_t session = m_session;
    const auto stillHere = [&] { return session == m_session && m_roomState == RoomState::In; };
    for (const RoomPlayer& old : before.players) {
        if (old.isLocal || m_room.findPlayer(old.actorNumber)) continue;
        std::vector<std::int32_t> owned;
        for (const NetworkObject& o : m_objects)
            if (o.ownerActor == old.actorNumber) owned.push_back(o.id);
        for (std::int32_t id : owned) removeObject(id, true);
        if (!stillHere()) return;
        emit([&old](RoomListener& l) { l.onPlayerLeft(old); });
        if (!stillHere()) return;
    }
    const std::vector<RoomPlayer> now = m_room.players;
    for (const RoomPlayer& p : now) {
        if (p.isLocal) continue;
        const RoomPlayer* old = before.findPlayer(p.actorNumber);
        if (!old) emit([&p](RoomListener& l) { l.onPlayerEntered(p); });
        else if (old->isInactive && !p.isInactive) emit([&p](RoomListener& l) { l.onPlayerReturned(p); });
        else if (!old->isInactive && p.isInactive) emit([&p](RoomListener& l) { l.onPlayerInactive(p); });
        if (!stillHere()) return;
    }
    if (before.masterActor != m_room.masterActor)
        if (const RoomPlayer* master = m_room.master()) {
            const RoomPlayer newMaster = *master;
            emit([&newMaster](RoomListener& l) { l.onMasterClientSwitched(newMaster); });
        }
}

bool WebSocketRoomClient::on(const SM::PlayerInactive& m)
{
    for (RoomPlayer& p : m_room.players) {
        if (p.actorNumber != m.actor) continue;
        if (p.isLocal) return false;
        p.isInactive = true;
        const RoomPlayer player = p;
        emit([&player](RoomListener& l) { l.onPlayerInactive(player); });
        return true;
    }
    return false;
}

bool WebSocketRoomClient::on(const SM::PlayerReturned& m)
{
    if (!TextRules::isValidNickName(m.player.nickName)) return false;
    for (RoomPlayer& p : m_room.players) {
        if (p.actorNumber != m.player.actor) continue;
        if (p.isLocal || !p.isInactive) return false;
        p.isInactive = false;
        p.nickName = m.player.nickName;
        const RoomPlayer player = p;
        emit([&player](RoomListener& l) { l.onPlayerReturned(player); });
        return true;
    }
    return false;
}

// Where the server's copy of a stream stands. For the others' objects that is what this
// client has read; for its own, what of its writes arrived: the rest goes out again, in order.
bool WebSocketRoomClient::on(const SM::StreamPosition& m)
{
    const NetworkObject* object = findObject(m.objectId);
    if (!object) return false;
    std::uint32_t& count = m_streamCounts[m.objectId];
    if (!object->isMine) {
        // After a rejoin the server has sent what it kept of what this client had not read;
        // a position beyond it means the rest was dropped at the server's caps.
        const bool watched = m_gapWatch.erase(m.objectId) > 0;
        const std::uint32_t missed = watched && m.updates > count ? m.updates - count : 0;
        count = m.updates;
        if (missed > 0) {
            m_log.error("rooms: " + std::to_string(missed) + " updates of view " + std::to_string(m.objectId) +
                        " were sent while away and are no longer kept");
            const std::int32_t id = m.objectId;
            emit([id, missed](RoomListener& l) { l.onStreamGap(id, missed); });
        }
        return true;
    }
    if (m.updates > count) return false;
    m_awaitingPosition.erase(m.objectId);
    const std::deque<std::vector<StreamValue>>& kept = m_written[m.objectId];
    const std::uint32_t firstKept = count - static_cast<std::uint32_t>(kept.size());
    if (m.updates < firstKept)
        m_log.error("rooms: " + std::to_string(firstKept - m.updates) + " updates of view " + std::to_string(m.objectId) +
                    " were lost with the connection and are no longer kept");
    for (std::uint32_t i = std::max(m.updates, firstKept) - firstKept; i < kept.size(); ++i)
        send(CM{CM::WriteStream{m.objectId, kept[i]}});
    return true;
}

// Tells the server, now and then, how far this client has read the others' streams: the
// server keeps for a rejoin every update this client has not told it has read, so that
// nothing sent while the link was dying is lost, and drops the rest.
void WebSocketRoomClient::reportReads()
{
    if (!isInRoom()) return;
    const double now = steadySeconds();
    if (now < m_nextReadReport) return;
    m_nextReadReport = now + kReadReportSeconds;
    CM::StreamRead report;
    for (const NetworkObject& o : m_objects) {
        if (o.isMine || report.read.size() >= ProtocolLimits::kMaxStreamCounts) continue;
        const auto count = m_streamCounts.find(o.id);
        const std::uint32_t read = count == m_streamCounts.end() ? 0u : count->second;
        const auto told = m_toldReads.find(o.id);
        if (told != m_toldReads.end() && told->second == read) continue;
        report.read.push_back({o.id, read});
    }
    if (report.read.empty() || !send(CM{report})) return;
    for (const CM::StreamCount& c : report.read) m_toldReads[c.objectId] = c.updates;
}
