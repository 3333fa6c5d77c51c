/*
 * Runs the room service over one connection as two state machines: m_link for the connection and
 * m_roomState for the room. poll() drives both: it delivers queued local events, decodes frames
 * and passes them through handle() to the on() overloads, which check a message, change the state
 * and then emit. A false from handle() becomes a protocol error. Errors, timeouts and goodbyes
 * only mark the session over; finishIfClosed() then picks a rejoin or the final event. Listeners
 * may call back in, so code that goes on after emit() compares m_session and m_roomState first.
 */
#include "platform/rooms/WebSocketRoomClient.h"

#include <algorithm>
#include <type_traits>

#include "platform/rooms/ClientConnection.h"
#include "platform/rooms/RoomClientClock.h"
#include "protocol/ServiceUrl.h"
#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"
#include "protocol/TextRules.h"

using CM = ClientMessage;
using SM = ServerMessage;
using room_client::steadySeconds;

// An empty clock falls back to steadySeconds. The poll budget, the welcome timeout and the rejoin
// times read steadySeconds directly, so a supplied clock does not move them.
WebSocketRoomClient::WebSocketRoomClient(Log& log, std::function<double()> clock)
    : m_log(log), m_clock(clock ? std::move(clock) : std::function<double()>(steadySeconds))
{
}

WebSocketRoomClient::~WebSocketRoomClient() = default;

// ---- listeners and events ----

Subscription WebSocketRoomClient::subscribe(RoomListener& listener)
{
    // The char is a dummy: only the token's lifetime counts. The list entry watches it weakly and
    // the returned Subscription holds the one strong reference, so destroying that marks the entry
    // expired.
    auto token = std::make_shared<char>(0);
    std::erase_if(m_listeners, [](const ListenerEntry& e) { return e.alive.expired(); });
    m_listeners.push_back({token, &listener});
    return Subscription(std::move(token));
}

// For events raised inside a caller's own request: they go out from poll(), not from within the
// call. The event runs after the caller has returned, so it must capture by value, unlike the ones
// given to emit().
void WebSocketRoomClient::queueEvent(std::function<void(RoomListener&)> event)
{
    m_localEvents.push_back(std::move(event));
}

// ---- connection ----

bool WebSocketRoomClient::isConnected() const
{
    return m_link == Link::Up;
}

// False means either that a connection is already open, with no event, or that the settings are
// bad, in which case onConnectionLost follows from a later poll.
bool WebSocketRoomClient::connect(const RoomServiceConfig& config)
{
    if (m_link == Link::Connecting || m_link == Link::Up) {
        m_log.info("rooms: connect ignored, a connection is already open");
        return false;
    }
    // A connection that is still closing is parked in m_retired rather than destroyed here, since
    // this may be running inside a listener; poll() frees it later.
    if (m_connection) m_retired.push_back(std::move(m_connection));
    resetSession();
    // A version set with setGameVersion wins over the one in the config.
    const std::string version = m_gameVersion.empty() ? config.gameVersion : m_gameVersion;
    ServiceUrl url;
    std::string problem;
    if (!ServiceUrl::parse(config.url, url))
        problem = "the room service address is not a ws:// or wss:// address";
    else if (!TextRules::isValidName(version))
        problem = "no valid game version is set";
    else if (!config.region.empty() && !TextRules::isValidName(config.region))
        problem = "the region code is not valid";
    if (!problem.empty()) {
        m_log.error("rooms: cannot connect: " + problem);
        queueEvent([problem](RoomListener& l) { l.onConnectionLost(ReturnCode::ConnectionFailed, problem); });
        return false;
    }
    // Zero or a negative timeout becomes 10 seconds, so the wait for the welcome always has an
    // end.
    m_welcomeTimeout = config.welcomeTimeoutSeconds > 0 ? config.welcomeTimeoutSeconds : 10;
    // Kept because continueRejoin() opens later attempts with the same address, version and
    // config, without the caller.
    m_url = url;
    m_connectVersion = version;
    m_config = config;
    openConnection();
    return true;
}

// Used for the first connection and for each rejoin attempt. The hello is handed over at once,
// while m_link is Connecting; only an accepted welcome makes it Up.
void WebSocketRoomClient::openConnection()
{
    m_log.info("rooms: connecting to " + m_url.hostHeader() + (m_url.tls ? " over TLS" : ""));
    m_connection = ClientConnection::open(m_url, m_config.caFile);
    m_link = Link::Connecting;
    m_connection->start();
    send(CM{CM::Hello{ProtocolLimits::kProtocolVersion, m_connectVersion, TextRules::cleanNickName(m_nickName),
                      m_config.region}});
}

// The game's view of the lobby and room is emptied at once, but onDisconnected waits until
// finishIfClosed() sees the socket closed.
void WebSocketRoomClient::disconnect()
{
    if (m_roomState == RoomState::Rejoining && !m_connection) {
        // Between two attempts to get back: nothing is open, the attempts just stop.
        m_log.info("rooms: disconnecting; the rejoin stops");
        resetSession();
        queueEvent([](RoomListener& l) { l.onDisconnected(); });
        return;
    }
    if (m_link == Link::Down || m_link == Link::Closing) return;
    m_log.info("rooms: disconnecting");
    // Closing makes processIncoming() discard further frames and makes finishIfClosed() end with
    // onDisconnected instead of a rejoin or a loss.
    m_link = Link::Closing;
    // Stops a processIncoming() loop, and the follow-up events of a handler, when a listener made
    // this call from inside them.
    ++m_session;
    clearLobby();
    clearRoom();
    dropRedirect();
    m_roomState = RoomState::None;
    if (m_connection) m_connection->close();
}

void WebSocketRoomClient::sendOutgoingCommands()
{
    if (m_connection) m_connection->pump();
}

// Forgets the connection but leaves the room, its objects, the stream counts and the written
// updates alone, because a rejoin needs them. resetSession() is the one that drops those too.
void WebSocketRoomClient::resetLink()
{
    ++m_session;
    m_link = Link::Down;
    m_region.clear();
    m_fatalCode = ReturnCode::Ok;
    m_fatalMessage.clear();
    m_sessionOver = false;
    m_upgradedAt.reset();
    dropRedirect();
}

void WebSocketRoomClient::resetSession()
{
    resetLink();
    clearLobby();
    clearRoom();
    m_roomState = RoomState::None;
    m_joinKind = JoinKind::None;
    m_joinAfterLeave = JoinKind::None;
}

// False when there is no connection, when the encoded frame is over the size limit, or when the
// connection does not take it. Callers such as requestRoom() and leaveRoom() change state only
// after true.
bool WebSocketRoomClient::send(const ClientMessage& message)
{
    if (!m_connection) return false;
    std::string frame = MessageCodec::encode(message);
    if (frame.size() > ProtocolLimits::kMaxClientMessageBytes) {
        m_log.error(std::string("rooms: ") + CM::opName(message.body) + " is too large to send");
        return false;
    }
    return m_connection->send(std::move(frame));
}

void WebSocketRoomClient::setNickName(const std::string& name)
{
    // The name is stored as given and cleaned at each use. Without a link it simply goes out with
    // the next hello.
    m_nickName = name;
    if (m_link != Link::Up) return;
    const std::string clean = TextRules::cleanNickName(name);
    send(CM{CM::SetNickName{clean}});
    // The local entry is changed here because on(PlayerRenamed) skips the local player.
    for (RoomPlayer& p : m_room.players)
        if (p.isLocal) p.nickName = clean;
}

// ---- poll ----

void WebSocketRoomClient::poll()
{
    // Connections retired since the last poll are freed here, before this poll calls any listener.
    m_retired.clear();
    if (m_connection) m_connection->pump();
    while (!m_localEvents.empty()) {
        // Taken out of the queue before it runs, so a listener may queue another event; that one
        // is delivered by this same loop.
        auto event = std::move(m_localEvents.front());
        m_localEvents.pop_front();
        emit(event);
    }
    drainAllPending();
    processIncoming();
    pumpRedirect();
    checkWelcomeTime();
    // Comes after processIncoming() so that a goodbye read in this poll already decides how the
    // session ends.
    finishIfClosed();
    // Comes after finishIfClosed(): a drop found there sets a first rejoin delay of 0, so the new
    // connection opens in the same poll.
    continueRejoin();
    writeStreams();
    reportReads();
    // A second pump, so that what the handlers, streams and reports of this poll sent does not
    // wait a frame.
    if (m_connection) m_connection->pump();
}

void WebSocketRoomClient::processIncoming()
{
    // A changed m_session means a listener disconnected or reconnected during a message; the loop
    // must then stop, as m_connection may be a different one.
    const std::uint64_t session = m_session;
    const double deadline = steadySeconds() + kPollBudgetSeconds;
    while (m_connection && session == m_session && !m_sessionOver && !m_connection->incoming().empty()) {
        if (steadySeconds() > deadline) return;  // the rest waits for the next frame
        // Moved out and popped before handling, because handling can clear this queue or replace
        // the connection.
        std::string frame = std::move(m_connection->incoming().front());
        m_connection->incoming().pop_front();
        // Frames are still taken off while closing, since finishIfClosed() waits for an empty
        // queue before it reports the end.
        if (m_link == Link::Closing) continue;
        ServerMessage message;
        MessageCodec::Failure failure;
        if (!MessageCodec::decode(frame, message, failure)) {
            protocolError("the room service sent a bad message (" + failure.reason + ")");
            return;
        }
        if (!handle(message)) {
            protocolError(std::string("the room service sent an out-of-place ") + SM::opName(message.body));
            return;
        }
    }
}

// A server (or a proxy) that took the upgrade but never says welcome must not keep the game
// waiting for ever.
void WebSocketRoomClient::checkWelcomeTime()
{
    if (m_link != Link::Connecting || !m_connection || m_sessionOver ||
        m_connection->state() != ClientConnection::State::Open)
        return;
    const double now = steadySeconds();
    // The wait counts from the first poll that finds the socket open, not from connect(). With a
    // timeout of 10 and an opening seen at 100.0, a poll at 109.9 still waits and one at 110.0
    // closes.
    if (!m_upgradedAt) m_upgradedAt = now;
    if (now - *m_upgradedAt < m_welcomeTimeout) return;
    const std::string reason = "the room service did not welcome us within " +
                               std::to_string(static_cast<int>(m_welcomeTimeout)) + " s";
    m_log.error("rooms: " + reason + "; closing the connection");
    m_sessionOver = true;
    m_fatalCode = ReturnCode::NoWelcome;
    m_fatalMessage = reason;
    m_connection->incoming().clear();
    m_connection->close();
}

// Emits nothing itself: finishIfClosed() sees m_sessionOver and tells the game. The fatal code set
// here also makes mayRejoinAfter() refuse, so a server that broke the protocol is not tried again.
void WebSocketRoomClient::protocolError(const std::string& reason)
{
    m_log.error("rooms: " + reason + "; closing the connection");
    m_sessionOver = true;
    m_fatalCode = ReturnCode::MalformedMessage;
    m_fatalMessage = reason;
    if (m_connection) {
        m_connection->incoming().clear();
        m_connection->close();
    }
}

void WebSocketRoomClient::finishIfClosed()
{
    if (!m_connection) return;
    // A session that is over ends at once for the game, whatever the socket still does; a
    // closed socket ends it once what it delivered has been handled.
    if (!m_sessionOver &&
        (m_connection->state() != ClientConnection::State::Closed || !m_connection->incoming().empty()))
        return;
    // Copied now, because both scheduleRejoin() and resetSession() set m_link to Down.
    const Link link = m_link;
    ReturnCode code = m_connection->endCode();
    std::string message = m_connection->endMessage();
    // The session's own verdict, such as a goodbye or a missing welcome, says more than how the
    // socket ended, so it replaces the socket's code and message.
    if (m_fatalCode != ReturnCode::Ok) {
        code = m_fatalCode;
        message = m_fatalMessage;
    }
    m_retired.push_back(std::move(m_connection));
    // mayRejoinAfter() reads m_fatalCode, so it must be asked before any reset clears it.
    if (link != Link::Closing && mayRejoinAfter(code)) {
        scheduleRejoin(message);
        return;
    }
    if (m_roomState == RoomState::Rejoining && link != Link::Closing) {
        failRejoin(code == ReturnCode::Ok ? ReturnCode::ConnectionClosed : code, message);
        return;
    }
    // Reset before the events below, so a listener may call connect() from its callback and find
    // the link Down.
    resetSession();
    if (link == Link::Closing) {
        m_log.info("rooms: disconnected");
        emit([](RoomListener& l) { l.onDisconnected(); });
        return;
    }
    // Ok here means the connection ended without an error of its own; the game must still get a
    // code that says it was lost.
    if (code == ReturnCode::Ok) code = ReturnCode::ConnectionClosed;
    m_log.error("rooms: connection lost: " + message);
    emit([code, &message](RoomListener& l) { l.onConnectionLost(code, message); });
}

// ---- incoming messages ----

namespace {
// Messages about the current room: they apply only while this client is in one.
template <class T>
constexpr bool kRoomEvent =
    std::is_same_v<T, SM::PlayerEntered> || std::is_same_v<T, SM::PlayerLeft> || std::is_same_v<T, SM::PlayerRenamed> ||
    std::is_same_v<T, SM::RoomClosed> || std::is_same_v<T, SM::SceneChanged> || std::is_same_v<T, SM::ObjectCreated> ||
    std::is_same_v<T, SM::ObjectRemoved> || std::is_same_v<T, SM::StreamUpdate> || std::is_same_v<T, SM::RemoteCall> ||
    std::is_same_v<T, SM::PlayerInactive> || std::is_same_v<T, SM::PlayerReturned> || std::is_same_v<T, SM::StreamPosition>;
}  // namespace

// Returns false for a message that does not fit the current state, which processIncoming() turns
// into a protocol error. True also covers messages that are deliberately ignored.
bool WebSocketRoomClient::handle(const ServerMessage& message)
{
    if (m_link != Link::Up && !std::holds_alternative<SM::Welcome>(message.body)) {
        // Before the welcome only a goodbye may come.
        const auto* e = std::get_if<SM::Error>(&message.body);
        if (!e || !e->fatal) return false;
    }
    return std::visit(
        [this](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            // Because of this filter, the on() overloads for room events can rely on m_room being
            // a checked, joined room with the local player in it.
            if constexpr (kRoomEvent<T>) {
                // Anything about a room that this client is leaving belongs to the room it left,
                // and nothing of a room comes before the room is joined.
                if (m_roomState == RoomState::Leaving || m_roomState == RoomState::Joining ||
                    m_roomState == RoomState::Rejoining)
                    return true;
                // With no room and no request under way, a room event has no leftover to be
                // explained by, so it counts as a protocol error.
                if (m_roomState != RoomState::In) return false;
            }
            return on(m);
        },
        message.body);
}

// Accepted once per connection, since it needs m_link to be Connecting and then makes it Up.
bool WebSocketRoomClient::on(const SM::Welcome& m)
{
    if (m_link != Link::Connecting || m.protocolVersion != ProtocolLimits::kProtocolVersion ||
        !TextRules::isValidName(m.region))
        return false;
    m_link = Link::Up;
    m_region = m.region;
    m_nextWrite = m_clock();
    // During a rejoin the new connection stays hidden from the game: the request goes out and
    // onConnectedToMaster is not emitted.
    if (m_roomState == RoomState::Rejoining) {
        sendRejoinRequest();
        return true;
    }
    m_log.info("rooms: connected to region " + m_region);
    // A copy, because a listener that disconnects and connects again clears m_region while the
    // event is still being handed out.
    const std::string region = m_region;
    emit([&region](RoomListener& l) { l.onConnectedToMaster(region); });
    return true;
}

bool WebSocketRoomClient::on(const SM::Error& m)
{
    if (m.fatal) {
        // The server closes the connection after this; the session ends now.
        m_fatalCode = m.code;
        m_fatalMessage = m.message;
        // Ends the loop in processIncoming(). True is returned because a goodbye is a valid
        // message, and its own code must not be replaced by MalformedMessage.
        m_sessionOver = true;
        return true;
    }
    m_log.error("rooms: the room service refused an operation: " + m.message);
    // Only a page request is refused this way for its rate: it may be asked again.
    if (m.code == ReturnCode::TooManyRequests && m_pageRequested && m_inLobby) m_lobbyHasMore = true;
    m_pageRequested = false;
    emit([&m](RoomListener& l) { l.onOperationRefused(m.code, m.message); });
    return true;
}


// Shared by a first join and a rejoin. Actor numbers must start above 0 and rise strictly, which
// rules out duplicates too: 1, 4, 6 passes, while 1, 4, 4 fails at the third seat. The local
// player may not be marked inactive.
bool WebSocketRoomClient::validJoinedRoom(const SM::JoinedRoom& m) const
{
    // Players in join order, each known once, the local player and the master among them.
    if (!TextRules::isValidName(m.name) || m.players.empty() || m.maxPlayers < 1 || m.players.size() > m.maxPlayers ||
        (!m.scene.empty() && !TextRules::isValidName(m.scene)))
        return false;
    std::int32_t last = 0;
    bool localSeen = false, masterSeen = false;
    for (const SM::Seat& p : m.players) {
        if (p.actor <= last || !TextRules::isValidNickName(p.nickName)) return false;
        last = p.actor;
        if (p.actor == m.localActor) {
            if (p.inactive) return false;
            localSeen = true;
        }
        masterSeen |= p.actor == m.masterActor;
    }
    return localSeen && masterSeen;
}

CurrentRoom WebSocketRoomClient::roomFrom(const SM::JoinedRoom& m) const
{
    CurrentRoom room;
    room.name = m.name;
    room.open = m.open;
    room.visible = m.visible;
    room.maxPlayers = static_cast<int>(m.maxPlayers);
    room.masterActor = m.masterActor;
    room.localActor = m.localActor;
    room.scene = m.scene;
    // The braces fill RoomPlayer in field order: number, nickname, isLocal, isInactive. Reordering
    // those fields would silently swap the two flags.
    for (const SM::Seat& p : m.players) room.players.push_back({p.actor, p.nickName, p.actor == m.localActor, p.inactive});
    return room;
}

bool WebSocketRoomClient::on(const SM::JoinedRoom& m)
{
    // The answer to a join that was given up with leaveRoom() before it arrived; the leave is
    // already sent, so the room is not entered.
    if (m_roomState == RoomState::Leaving) return true;
    if (m_roomState == RoomState::Rejoining) return finishRejoin(m);
    if (m_roomState != RoomState::Joining) return false;
    if (!validJoinedRoom(m)) return false;
    m_roomState = RoomState::In;
    m_joinKind = JoinKind::None;
    clearLobby();
    // Must come before the next two lines, since it empties both m_room and m_rejoinSecret.
    clearRoom();
    m_room = roomFrom(m);
    m_rejoinSecret = m.rejoinSecret;
    m_log.info("rooms: joined room " + m_room.name);
    const std::uint64_t session = m_session;
    emit([](RoomListener& l) { l.onJoinedRoom(); });
    // A listener of onJoinedRoom may have left or disconnected, so the scene is requested only if
    // this is still the same stay.
    if (session == m_session && m_roomState == RoomState::In && m_syncScene && !m_room.scene.empty()) {
        const std::string scene = m_room.scene;
        emit([&scene](RoomListener& l) { l.onSceneLoadRequested(scene); });
    }
    return true;
}

bool WebSocketRoomClient::on(const SM::RequestFailed& m)
{
    if (m_roomState == RoomState::Leaving) return true;
    if (m.request == SM::Request::RejoinRoom) {
        if (m_roomState != RoomState::Rejoining) return false;
        // The link is Up here, so failRejoin() keeps the connection and gives up only the room.
        failRejoin(m.code, m.message);
        return true;
    }
    const JoinKind kind = m.request == SM::Request::CreateRoom ? JoinKind::Create
                          : m.request == SM::Request::JoinRoom ? JoinKind::Join
                                                               : JoinKind::Random;
    // A failure must match the one request that is waiting; a refusal of another kind is out of
    // place.
    if (m_roomState != RoomState::Joining || kind != m_joinKind) return false;
    m_roomState = RoomState::None;
    m_joinKind = JoinKind::None;
    m_log.info("rooms: room request failed: " + m.message);
    emit([kind, &m](RoomListener& l) {
        if (kind == JoinKind::Create) l.onCreateRoomFailed(m.code, m.message);
        else if (kind == JoinKind::Join) l.onJoinRoomFailed(m.code, m.message);
        else l.onJoinRandomFailed(m.code, m.message);
    });
    return true;
}

bool WebSocketRoomClient::on(const SM::LeftRoom&)
{
    if (m_roomState == RoomState::In) {
        // The server ended this client's stay (a private room nobody joined expired).
        m_log.info("rooms: the room service took us out of room " + m_room.name);
        clearRoom();
        m_roomState = RoomState::None;
        emit([](RoomListener& l) { l.onLeftRoom(); });
        return true;
    }
    if (m_roomState == RoomState::Leaving) {
        // A join sent while leaving starts to count only now: it becomes the pending request
        // before onLeftRoom goes out, so a listener that asks for a room in that callback is told
        // one is already being joined.
        const JoinKind next = m_joinAfterLeave;
        m_joinAfterLeave = JoinKind::None;
        m_roomState = next == JoinKind::None ? RoomState::None : RoomState::Joining;
        m_joinKind = next;
        emit([](RoomListener& l) { l.onLeftRoom(); });
    }
    return true;
}

bool WebSocketRoomClient::on(const SM::PlayerEntered& m)
{
    // Never empty: a joined room has at least the local player, and on(PlayerLeft) refuses to
    // remove that one.
    const std::int32_t last = m_room.players.back().actorNumber;
    // Newcomers must have a higher number than the last seat, which keeps the list in join order:
    // after 4, a 5 is accepted and a 3 or another 4 is refused.
    if (m.player.actor <= last || !TextRules::isValidNickName(m.player.nickName) ||
        m_room.seatCount() >= m_room.maxPlayers)
        return false;
    m_room.players.push_back({m.player.actor, m.player.nickName, false});
    // A copy, because a listener that leaves the room empties m_room while the event is still
    // being handed out.
    const RoomPlayer entered = m_room.players.back();
    emit([&entered](RoomListener& l) { l.onPlayerEntered(entered); });
    return true;
}

bool WebSocketRoomClient::on(const SM::PlayerLeft& m)
{
    auto it = std::find_if(m_room.players.begin(), m_room.players.end(),
                           [&m](const RoomPlayer& p) { return p.actorNumber == m.actor; });
    if (it == m_room.players.end() || it->isLocal) return false;
    const RoomPlayer gone = *it;
    m_room.players.erase(it);
    // Checked after the erase, so a message that names the leaving player as master is refused.
    if (!m_room.findPlayer(m.masterActor)) return false;
    const bool masterChanged = m_room.masterActor != m.masterActor;
    m_room.masterActor = m.masterActor;
    // The ids are collected first, so that no loop over m_objects is running while removeObject()
    // works on them.
    std::vector<std::int32_t> owned;
    for (const NetworkObject& o : m_objects)
        if (o.ownerActor == gone.actorNumber) owned.push_back(o.id);
    for (std::int32_t id : owned) removeObject(id, true);
    const std::uint64_t session = m_session;
    emit([&gone](RoomListener& l) { l.onPlayerLeft(gone); });
    // onPlayerLeft may have made the game leave the room or disconnect; a master change there
    // would no longer concern it.
    if (masterChanged && session == m_session && m_roomState == RoomState::In) {
        if (const RoomPlayer* master = m_room.master()) {
            const RoomPlayer newMaster = *master;
            emit([&newMaster](RoomListener& l) { l.onMasterClientSwitched(newMaster); });
        }
    }
    return true;
}

bool WebSocketRoomClient::on(const SM::PlayerRenamed& m)
{
    if (!TextRules::isValidNickName(m.player.nickName)) return false;
    // An unknown actor is passed over without an error, and the local name is left to
    // setNickName().
    for (RoomPlayer& p : m_room.players)
        if (p.actorNumber == m.player.actor && !p.isLocal) p.nickName = m.player.nickName;
    return true;
}

bool WebSocketRoomClient::on(const SM::RoomClosed&)
{
    m_room.open = false;
    emit([](RoomListener& l) { l.onRoomClosed(); });
    return true;
}

bool WebSocketRoomClient::on(const SM::SceneChanged& m)
{
    if (!TextRules::isValidName(m.sceneName)) return false;
    // Stored even with scene sync off; the setting only decides whether the game is asked to load
    // it.
    m_room.scene = m.sceneName;
    if (m_syncScene) {
        const std::string scene = m.sceneName;
        emit([&scene](RoomListener& l) { l.onSceneLoadRequested(scene); });
    }
    return true;
}

// ---- rooms ----

bool WebSocketRoomClient::canAskForRoom(const char* what)
{
    if (m_link != Link::Up) {
        m_log.info(std::string("rooms: ") + what + " ignored, not connected");
        return false;
    }
    // While leaving, one request may be sent ahead and is remembered in m_joinAfterLeave; a second
    // is refused until the leave is done.
    if (m_roomState == RoomState::Joining || m_roomState == RoomState::In ||
        (m_roomState == RoomState::Leaving && m_joinAfterLeave != JoinKind::None)) {
        m_log.info(std::string("rooms: ") + what + " ignored, already in or joining a room");
        return false;
    }
    return true;
}

// Gives the game the same callback as a refusal from the server, but from a later poll, after the
// request has returned false.
void WebSocketRoomClient::failLocally(JoinKind kind, ReturnCode code, const std::string& message)
{
    m_log.info("rooms: room request refused: " + message);
    queueEvent([kind, code, message](RoomListener& l) {
        if (kind == JoinKind::Create) l.onCreateRoomFailed(code, message);
        else if (kind == JoinKind::Join) l.onJoinRoomFailed(code, message);
        else l.onJoinRandomFailed(code, message);
    });
}

bool WebSocketRoomClient::requestRoom(JoinKind kind, const ClientMessage& message)
{
    if (!send(message)) return false;
    // The request follows the leave on the same connection, so the state stays Leaving until the
    // leave is answered and on(LeftRoom) takes the kind over.
    if (m_roomState == RoomState::Leaving) {
        m_joinAfterLeave = kind;
    } else {
        m_roomState = RoomState::Joining;
        m_joinKind = kind;
    }
    return true;
}

bool WebSocketRoomClient::joinRandomRoom()
{
    if (!canAskForRoom("join random room")) return false;
    return requestRoom(JoinKind::Random, CM{CM::JoinRandomRoom{}});
}

bool WebSocketRoomClient::createRoom(const std::string& name, const RoomOptions& options)
{
    if (!canAskForRoom("create room")) return false;
    if (!TextRules::isValidName(name)) {
        failLocally(JoinKind::Create, ReturnCode::InvalidName, "invalid room name");
        return false;
    }
    // Checked while the value is still signed: cast first, -1 would become 4294967295.
    if (options.maxPlayers < 1 || options.maxPlayers > static_cast<int>(ProtocolLimits::kMaxPlayersPerRoom)) {
        failLocally(JoinKind::Create, ReturnCode::InvalidMaxPlayers, "max players must be 1 to 255");
        return false;
    }
    return requestRoom(JoinKind::Create, CM{CM::CreateRoom{name, options.visible, options.open,
                                                           static_cast<std::uint32_t>(options.maxPlayers)}});
}

bool WebSocketRoomClient::joinRoom(const std::string& name)
{
    if (!canAskForRoom("join room")) return false;
    if (!TextRules::isValidName(name)) {
        failLocally(JoinKind::Join, ReturnCode::InvalidName, "invalid room name");
        return false;
    }
    return requestRoom(JoinKind::Join, CM{CM::JoinRoom{name}});
}

void WebSocketRoomClient::leaveRoom(bool becomeInactive)
{
    // No welcomed server is there to be told, so becomeInactive has no effect here. An attempt
    // already open is closed and ends through finishIfClosed(); otherwise there is nothing left to
    // wait for.
    if (m_roomState == RoomState::Rejoining && m_link != Link::Up) {
        m_log.info("rooms: leaving room " + m_room.name + "; the rejoin stops");
        clearRoom();
        m_roomState = RoomState::None;
        if (m_connection) m_connection->close();
        m_link = m_connection ? Link::Closing : Link::Down;
        return;
    }
    if (m_link != Link::Up) return;
    if (m_roomState == RoomState::Leaving) {
        m_joinAfterLeave = JoinKind::None;
        return;
    }
    if (m_roomState == RoomState::None) return;
    // If the request cannot be sent, the client stays in the room as it was.
    if (!send(CM{CM::LeaveRoom{becomeInactive}})) return;
    dropRedirect();
    if (m_roomState == RoomState::In) m_log.info("rooms: leaving room " + m_room.name);
    clearRoom();
    // From here handle() drops room messages that were already on their way; onLeftRoom is emitted
    // only when the server answers.
    m_roomState = RoomState::Leaving;
    m_joinKind = JoinKind::None;
}

// Empties the room without any event and without touching m_roomState, which callers set
// themselves. With the rejoin secret gone, mayRejoinAfter() no longer starts a rejoin, so
// scheduleRejoin() must not call this.
void WebSocketRoomClient::clearRoom()
{
    m_room = CurrentRoom{};
    m_objects.clear();
    m_pending.clear();
    m_rejoinSecret.clear();
    m_streamCounts.clear();
    m_toldReads.clear();
    m_written.clear();
    m_knownObjects.clear();
    m_awaitingPosition.clear();
    m_gapWatch.clear();
}

bool WebSocketRoomClient::isMasterClient() const
{
    // m_room keeps its actor numbers during a rejoin, so it is the state check that makes this
    // false until the client is back in.
    return m_roomState == RoomState::In && m_room.masterActor == m_room.localActor;
}

bool WebSocketRoomClient::closeRoom()
{
    if (!isMasterClient()) {
        m_log.info("rooms: close room ignored, not the master of a room");
        return false;
    }
    // m_room.open does not change here; on(RoomClosed) clears it when the server confirms.
    return send(CM{CM::CloseRoom{}});
}

void WebSocketRoomClient::loadScene(const std::string& sceneName)
{
    if (!TextRules::isValidName(sceneName)) {
        m_log.error("rooms: load scene ignored, invalid scene name");
        return;
    }
    // This client gets its own request back whether or not it is in a room, the master or
    // following scenes.
    queueEvent([sceneName](RoomListener& l) { l.onSceneLoadRequested(sceneName); });
    // Only a master's scene that was really sent is recorded as the room's.
    if (isMasterClient() && send(CM{CM::LoadScene{sceneName}})) m_room.scene = sceneName;
}

