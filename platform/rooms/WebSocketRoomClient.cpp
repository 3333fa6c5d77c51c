#include "platform/rooms/WebSocketRoomClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <type_traits>

#include "platform/rooms/ClientConnection.h"
#include "protocol/ServiceUrl.h"
#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"
#include "protocol/TextRules.h"

using CM = ClientMessage;
using SM = ServerMessage;

namespace {
// Updates and calls kept for a view that no component serves yet.
constexpr std::size_t kMaxPendingPerView = 64;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isSceneView(std::int32_t id)
{
    return id >= 1 && id <= ProtocolLimits::kMaxSceneViewId;
}

bool finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const Rotation& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w);
}
}  // namespace

WebSocketRoomClient::WebSocketRoomClient(Log& log, std::function<double()> clock)
    : m_log(log), m_clock(clock ? std::move(clock) : std::function<double()>(steadySeconds))
{
}

WebSocketRoomClient::~WebSocketRoomClient() = default;

// ---- listeners and events ----

Subscription WebSocketRoomClient::subscribe(RoomListener& listener)
{
    auto token = std::make_shared<char>(0);
    std::erase_if(m_listeners, [](const ListenerEntry& e) { return e.alive.expired(); });
    m_listeners.push_back({token, &listener});
    return Subscription(std::move(token));
}

template <class F>
void WebSocketRoomClient::emit(F&& f)
{
    const std::vector<ListenerEntry> snapshot = m_listeners;
    for (const ListenerEntry& e : snapshot)
        if (auto alive = e.alive.lock()) f(*e.listener);
}

void WebSocketRoomClient::queueEvent(std::function<void(RoomListener&)> event)
{
    m_localEvents.push_back(std::move(event));
}

// ---- connection ----

bool WebSocketRoomClient::isConnected() const
{
    return m_link == Link::Up;
}

bool WebSocketRoomClient::connect(const RoomServiceConfig& config)
{
    if (m_link == Link::Connecting || m_link == Link::Up) {
        m_log.info("rooms: connect ignored, a connection is already open");
        return false;
    }
    if (m_connection) m_retired.push_back(std::move(m_connection));
    resetSession();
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
    m_welcomeTimeout = config.welcomeTimeoutSeconds > 0 ? config.welcomeTimeoutSeconds : 10;
    m_url = url;
    m_connectVersion = version;
    m_config = config;
    openConnection();
    return true;
}

void WebSocketRoomClient::openConnection()
{
    m_log.info("rooms: connecting to " + m_url.hostHeader() + (m_url.tls ? " over TLS" : ""));
    m_connection = ClientConnection::open(m_url, m_config.caFile);
    m_link = Link::Connecting;
    m_connection->start();
    send(CM{CM::Hello{ProtocolLimits::kProtocolVersion, m_connectVersion, TextRules::cleanNickName(m_nickName),
                      m_config.region}});
}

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
    m_link = Link::Closing;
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
    m_nickName = name;
    if (m_link != Link::Up) return;
    const std::string clean = TextRules::cleanNickName(name);
    send(CM{CM::SetNickName{clean}});
    for (RoomPlayer& p : m_room.players)
        if (p.isLocal) p.nickName = clean;
}

// ---- poll ----

void WebSocketRoomClient::poll()
{
    m_retired.clear();
    if (m_connection) m_connection->pump();
    while (!m_localEvents.empty()) {
        auto event = std::move(m_localEvents.front());
        m_localEvents.pop_front();
        emit(event);
    }
    drainAllPending();
    processIncoming();
    pumpRedirect();
    checkWelcomeTime();
    finishIfClosed();
    continueRejoin();
    writeStreams();
    if (m_connection) m_connection->pump();
}

void WebSocketRoomClient::processIncoming()
{
    const std::uint64_t session = m_session;
    const double deadline = steadySeconds() + kPollBudgetSeconds;
    while (m_connection && session == m_session && !m_sessionOver && !m_connection->incoming().empty()) {
        if (steadySeconds() > deadline) return;  // the rest waits for the next frame
        std::string frame = std::move(m_connection->incoming().front());
        m_connection->incoming().pop_front();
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
    const Link link = m_link;
    ReturnCode code = m_connection->endCode();
    std::string message = m_connection->endMessage();
    if (m_fatalCode != ReturnCode::Ok) {
        code = m_fatalCode;
        message = m_fatalMessage;
    }
    m_retired.push_back(std::move(m_connection));
    if (link != Link::Closing && mayRejoinAfter(code)) {
        scheduleRejoin(message);
        return;
    }
    if (m_roomState == RoomState::Rejoining && link != Link::Closing) {
        failRejoin(code == ReturnCode::Ok ? ReturnCode::ConnectionClosed : code, message);
        return;
    }
    resetSession();
    if (link == Link::Closing) {
        m_log.info("rooms: disconnected");
        emit([](RoomListener& l) { l.onDisconnected(); });
        return;
    }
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
            if constexpr (kRoomEvent<T>) {
                // Anything about a room that this client is leaving belongs to the room it left,
                // and nothing of a room comes before the room is joined.
                if (m_roomState == RoomState::Leaving || m_roomState == RoomState::Joining ||
                    m_roomState == RoomState::Rejoining)
                    return true;
                if (m_roomState != RoomState::In) return false;
            }
            return on(m);
        },
        message.body);
}

bool WebSocketRoomClient::on(const SM::Welcome& m)
{
    if (m_link != Link::Connecting || m.protocolVersion != ProtocolLimits::kProtocolVersion ||
        !TextRules::isValidName(m.region))
        return false;
    m_link = Link::Up;
    m_region = m.region;
    m_nextWrite = m_clock();
    if (m_roomState == RoomState::Rejoining) {
        sendRejoinRequest();
        return true;
    }
    m_log.info("rooms: connected to region " + m_region);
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
    for (const SM::Seat& p : m.players) room.players.push_back({p.actor, p.nickName, p.actor == m.localActor, p.inactive});
    return room;
}

bool WebSocketRoomClient::on(const SM::JoinedRoom& m)
{
    if (m_roomState == RoomState::Leaving) return true;
    if (m_roomState == RoomState::Rejoining) return finishRejoin(m);
    if (m_roomState != RoomState::Joining) return false;
    if (!validJoinedRoom(m)) return false;
    m_roomState = RoomState::In;
    m_joinKind = JoinKind::None;
    clearLobby();
    clearRoom();
    m_room = roomFrom(m);
    m_rejoinSecret = m.rejoinSecret;
    m_log.info("rooms: joined room " + m_room.name);
    const std::uint64_t session = m_session;
    emit([](RoomListener& l) { l.onJoinedRoom(); });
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
        failRejoin(m.code, m.message);
        return true;
    }
    const JoinKind kind = m.request == SM::Request::CreateRoom ? JoinKind::Create
                          : m.request == SM::Request::JoinRoom ? JoinKind::Join
                                                               : JoinKind::Random;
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

// ---- redirects ----

bool WebSocketRoomClient::on(const SM::Redirect& m)
{
    if (m_roomState == RoomState::Leaving) return true;  // the request was given up
    const JoinKind kind = m.request == SM::Request::JoinRoom ? JoinKind::Join
                          : m.request == SM::Request::JoinRandomRoom ? JoinKind::Random
                                                                     : JoinKind::None;
    // A search's create may be sent on to the room of a search made at the same moment on
    // another node: it goes on there as the random join it followed.
    const bool searchMoved = kind == JoinKind::Random && m_joinKind == JoinKind::Create;
    if (m_roomState != RoomState::Joining || kind == JoinKind::None || (kind != m_joinKind && !searchMoved) || m_redirect)
        return false;
    m_joinKind = kind;
    startRedirect(kind, m.url, m.ticket, 1);
    return true;
}

void WebSocketRoomClient::startRedirect(JoinKind kind, const std::string& url, const std::string& ticket, int hops)
{
    ServiceUrl target;
    std::string problem;
    if (!ServiceUrl::parse(url, target) || target.tls != m_url.tls)
        problem = "the room's server has an address this client does not follow";
    else if (!TextRules::isValidName(ticket))
        problem = "the room's server sent no valid ticket";
    else if (hops > kMaxRedirects)
        problem = "the room could not be found after " + std::to_string(kMaxRedirects) + " redirects";
    m_redirect = Redirect{nullptr, kind, steadySeconds(), hops, false, target};
    if (!problem.empty()) return abandonRedirect(problem);
    m_log.info("rooms: the room is on " + target.hostHeader() + "; going there");
    m_redirect->connection = ClientConnection::open(target, m_config.caFile);
    m_redirect->connection->start();
    const auto request = static_cast<std::uint32_t>(kind == JoinKind::Join ? SM::Request::JoinRoom : SM::Request::JoinRandomRoom);
    // The hello and the ticket go out together; the server handles them in order.
    m_redirect->connection->send(
        MessageCodec::encode(CM{CM::Hello{ProtocolLimits::kProtocolVersion, m_connectVersion,
                                          TextRules::cleanNickName(m_nickName), m_config.region}}));
    m_redirect->connection->send(MessageCodec::encode(CM{CM::RedeemTicket{request, ticket}}));
}

void WebSocketRoomClient::pumpRedirect()
{
    while (m_redirect) {
        ClientConnection& c = *m_redirect->connection;
        c.pump();
        if (c.incoming().empty()) {
            if (c.state() == ClientConnection::State::Closed)
                return abandonRedirect("could not reach the room's server: " + c.endMessage());
            if (steadySeconds() - m_redirect->startedAt > m_welcomeTimeout)
                return abandonRedirect("the room's server did not answer in time");
            return;
        }
        const std::string frame = std::move(c.incoming().front());
        c.incoming().pop_front();
        ServerMessage message;
        MessageCodec::Failure failure;
        if (!MessageCodec::decode(frame, message, failure) || !handleRedirected(message)) return;
    }
}

// One message on the redirect's connection: the welcome, then the answer to the ticket. False
// once the redirect is over (adopted or given up).
bool WebSocketRoomClient::handleRedirected(const ServerMessage& message)
{
    Redirect& r = *m_redirect;
    if (const auto* welcome = std::get_if<SM::Welcome>(&message.body)) {
        if (r.welcomed || welcome->protocolVersion != ProtocolLimits::kProtocolVersion || welcome->region != m_region) {
            abandonRedirect("the room's server is not one of this service");
            return false;
        }
        r.welcomed = true;
        return true;
    }
    if (!r.welcomed) {
        const auto* error = std::get_if<SM::Error>(&message.body);
        abandonRedirect(error ? error->message : "the room's server did not welcome this client");
        return false;
    }
    if (const auto* again = std::get_if<SM::Redirect>(&message.body)) {
        const JoinKind kind = r.kind;
        const int hops = r.hops + 1;
        const SM::Redirect next = *again;
        dropRedirect();
        if (next.request != (kind == JoinKind::Join ? SM::Request::JoinRoom : SM::Request::JoinRandomRoom)) {
            m_redirect = Redirect{nullptr, kind, steadySeconds(), hops, false};
            abandonRedirect("the room's server answered another request");
            return false;
        }
        startRedirect(kind, next.url, next.ticket, hops);
        return false;
    }
    if (std::holds_alternative<SM::JoinedRoom>(message.body)) {
        adoptRedirect();
        if (!handle(message)) protocolError("the room service sent an out-of-place joined-room");
        return false;
    }
    if (const auto* failed = std::get_if<SM::RequestFailed>(&message.body)) {
        // The request failed there: this client stays where it was and hears why.
        const SM::RequestFailed answer = *failed;
        dropRedirect();
        if (!on(answer)) protocolError("the room service answered another request");
        return false;
    }
    const auto* error = std::get_if<SM::Error>(&message.body);
    abandonRedirect(error ? error->message : "the room's server sent an out-of-place message");
    return false;
}

void WebSocketRoomClient::adoptRedirect()
{
    if (m_connection) {
        m_connection->close();
        m_retired.push_back(std::move(m_connection));
    }
    m_connection = std::move(m_redirect->connection);
    // The room lives there now: a rejoin after a drop goes to that node.
    m_url = m_redirect->target;
    m_redirect.reset();
    m_upgradedAt.reset();
}

void WebSocketRoomClient::abandonRedirect(const std::string& reason)
{
    const JoinKind kind = m_redirect ? m_redirect->kind : JoinKind::None;
    dropRedirect();
    m_log.error("rooms: redirect failed: " + reason);
    if (m_roomState != RoomState::Joining || kind != m_joinKind) return;
    m_roomState = RoomState::None;
    m_joinKind = JoinKind::None;
    emit([kind, &reason](RoomListener& l) {
        if (kind == JoinKind::Join) l.onJoinRoomFailed(ReturnCode::ConnectionFailed, reason);
        else l.onJoinRandomFailed(ReturnCode::ConnectionFailed, reason);
    });
}

void WebSocketRoomClient::dropRedirect()
{
    if (!m_redirect) return;
    if (m_redirect->connection) {
        m_redirect->connection->close();
        m_retired.push_back(std::move(m_redirect->connection));
    }
    m_redirect.reset();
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
    const std::int32_t last = m_room.players.back().actorNumber;
    if (m.player.actor <= last || !TextRules::isValidNickName(m.player.nickName) ||
        m_room.seatCount() >= m_room.maxPlayers)
        return false;
    m_room.players.push_back({m.player.actor, m.player.nickName, false});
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
    if (!m_room.findPlayer(m.masterActor)) return false;
    const bool masterChanged = m_room.masterActor != m.masterActor;
    m_room.masterActor = m.masterActor;
    std::vector<std::int32_t> owned;
    for (const NetworkObject& o : m_objects)
        if (o.ownerActor == gone.actorNumber) owned.push_back(o.id);
    for (std::int32_t id : owned) removeObject(id, true);
    const std::uint64_t session = m_session;
    emit([&gone](RoomListener& l) { l.onPlayerLeft(gone); });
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
    m_room.scene = m.sceneName;
    if (m_syncScene) {
        const std::string scene = m.sceneName;
        emit([&scene](RoomListener& l) { l.onSceneLoadRequested(scene); });
    }
    return true;
}

bool WebSocketRoomClient::on(const SM::ObjectCreated& m)
{
    // After a rejoin the server lists every object again; those held across it are not new.
    if (m_knownObjects.erase(m.objectId)) {
        const NetworkObject* held = findObject(m.objectId);
        return held && held->ownerActor == m.ownerActor && held->templateName == m.templateName;
    }
    if (m.objectId < ProtocolLimits::kFirstObjectId || findObject(m.objectId) || !m_room.findPlayer(m.ownerActor) ||
        !TextRules::isValidName(m.templateName) || m.group > 255)
        return false;
    NetworkObject object;
    object.id = m.objectId;
    object.ownerActor = m.ownerActor;
    object.templateName = m.templateName;
    object.position = Vec3{m.position.x, m.position.y, m.position.z};
    object.rotation = m.rotation;
    object.group = static_cast<int>(m.group);
    object.data = m.data;
    object.isMine = m.ownerActor == m_room.localActor;
    m_objects.push_back(object);
    emit([&object](RoomListener& l) { l.onObjectCreated(object); });
    return true;
}

bool WebSocketRoomClient::on(const SM::ObjectRemoved& m)
{
    if (!findObject(m.objectId)) return false;
    removeObject(m.objectId, true);
    return true;
}

bool WebSocketRoomClient::on(const SM::StreamUpdate& m)
{
    const NetworkObject* object = findObject(m.objectId);
    if (!object || object->isMine) return false;
    ++m_streamCounts[m.objectId];
    deliver(m.objectId, PendingUpdate{object->ownerActor, m.values});
    return true;
}

bool WebSocketRoomClient::on(const SM::RemoteCall& m)
{
    const RoomPlayer* sender = m_room.findPlayer(m.senderActor);
    if (!sender || sender->isLocal || !TextRules::isValidName(m.method) ||
        (!isSceneView(m.viewId) && !findObject(m.viewId)))
        return false;
    deliver(m.viewId, RemoteCall{m.viewId, m.senderActor, m.method, m.args});
    return true;
}

// ---- lobby ----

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

// ---- rooms ----

bool WebSocketRoomClient::canAskForRoom(const char* what)
{
    if (m_link != Link::Up) {
        m_log.info(std::string("rooms: ") + what + " ignored, not connected");
        return false;
    }
    if (m_roomState == RoomState::Joining || m_roomState == RoomState::In ||
        (m_roomState == RoomState::Leaving && m_joinAfterLeave != JoinKind::None)) {
        m_log.info(std::string("rooms: ") + what + " ignored, already in or joining a room");
        return false;
    }
    return true;
}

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
    if (!send(CM{CM::LeaveRoom{becomeInactive}})) return;
    dropRedirect();
    if (m_roomState == RoomState::In) m_log.info("rooms: leaving room " + m_room.name);
    clearRoom();
    m_roomState = RoomState::Leaving;
    m_joinKind = JoinKind::None;
}

void WebSocketRoomClient::clearRoom()
{
    m_room = CurrentRoom{};
    m_objects.clear();
    m_pending.clear();
    m_rejoinSecret.clear();
    m_streamCounts.clear();
    m_written.clear();
    m_knownObjects.clear();
    m_awaitingPosition.clear();
}

bool WebSocketRoomClient::isMasterClient() const
{
    return m_roomState == RoomState::In && m_room.masterActor == m_room.localActor;
}

bool WebSocketRoomClient::closeRoom()
{
    if (!isMasterClient()) {
        m_log.info("rooms: close room ignored, not the master of a room");
        return false;
    }
    return send(CM{CM::CloseRoom{}});
}

void WebSocketRoomClient::loadScene(const std::string& sceneName)
{
    if (!TextRules::isValidName(sceneName)) {
        m_log.error("rooms: load scene ignored, invalid scene name");
        return;
    }
    queueEvent([sceneName](RoomListener& l) { l.onSceneLoadRequested(sceneName); });
    if (isMasterClient() && send(CM{CM::LoadScene{sceneName}})) m_room.scene = sceneName;
}

// ---- networked objects ----

const NetworkObject* WebSocketRoomClient::findObject(std::int32_t id) const
{
    for (const NetworkObject& o : m_objects)
        if (o.id == id) return &o;
    return nullptr;
}

void WebSocketRoomClient::removeObject(std::int32_t id, bool announce)
{
    auto it = std::find_if(m_objects.begin(), m_objects.end(), [id](const NetworkObject& o) { return o.id == id; });
    if (it == m_objects.end()) return;
    const NetworkObject gone = *it;
    m_objects.erase(it);
    m_pending.erase(id);
    if (announce) emit([&gone](RoomListener& l) { l.onObjectRemoved(gone); });
}

bool WebSocketRoomClient::createObject(const std::string& templateName, Vec3 position, Rotation rotation, int group,
                                       const std::vector<StreamValue>& data)
{
    if (!isInRoom()) {
        m_log.info("rooms: create object ignored, not in a room");
        return false;
    }
    if (!TextRules::isValidName(templateName) || group < 0 || group > 255 || !finite(position) || !finite(rotation) ||
        !MessageCodec::valuesFit(data)) {
        m_log.error("rooms: create object refused, invalid template name, group or data");
        return false;
    }
    const Vector3 wirePosition{position.x, position.y, position.z};
    return send(CM{CM::CreateObject{templateName, wirePosition, rotation, static_cast<std::uint32_t>(group), data}});
}

Subscription WebSocketRoomClient::attachView(std::int32_t viewId, NetworkViewHandler& handler)
{
    auto token = std::make_shared<char>(0);
    m_views[viewId] = ViewEntry{token, &handler};
    return Subscription(std::move(token));
}

void WebSocketRoomClient::setSerializationRate(int updatesPerSecond)
{
    m_rate = std::clamp(updatesPerSecond, 1, 100);
}

WebSocketRoomClient::ViewEntry* WebSocketRoomClient::liveView(std::int32_t viewId)
{
    auto it = m_views.find(viewId);
    if (it == m_views.end()) return nullptr;
    if (it->second.alive.expired()) {
        m_views.erase(it);
        return nullptr;
    }
    return &it->second;
}

void WebSocketRoomClient::invoke(NetworkViewHandler& handler, std::int32_t viewId, PendingItem& item)
{
    if (auto* update = std::get_if<PendingUpdate>(&item)) {
        StateStream stream = StateStream::forReading(std::move(update->values));
        handler.onSerializeView(stream, update->senderActor);
    } else {
        RemoteCall& call = std::get<RemoteCall>(item);
        call.viewId = viewId;
        handler.onRemoteCall(call);
    }
}

void WebSocketRoomClient::deliver(std::int32_t viewId, PendingItem item)
{
    const std::uint64_t session = m_session;
    drainPending(viewId);
    if (session != m_session || !isInRoom()) return;
    ViewEntry* view = liveView(viewId);
    auto pending = m_pending.find(viewId);
    if (view && (pending == m_pending.end() || pending->second.empty())) {
        auto alive = view->alive.lock();
        invoke(*view->handler, viewId, item);
        return;
    }
    std::deque<PendingItem>& queue = m_pending[viewId];
    if (queue.size() >= kMaxPendingPerView) {
        if (queue.size() == kMaxPendingPerView)
            m_log.error("rooms: view " + std::to_string(viewId) + " has no component; dropping its oldest messages");
        queue.pop_front();
    }
    queue.push_back(std::move(item));
}

void WebSocketRoomClient::drainPending(std::int32_t viewId)
{
    const std::uint64_t session = m_session;
    while (session == m_session && isInRoom()) {
        auto it = m_pending.find(viewId);
        if (it == m_pending.end()) return;
        if (it->second.empty()) {
            m_pending.erase(it);
            return;
        }
        ViewEntry* view = liveView(viewId);
        if (!view) return;
        PendingItem item = std::move(it->second.front());
        it->second.pop_front();
        auto alive = view->alive.lock();
        invoke(*view->handler, viewId, item);
    }
}

void WebSocketRoomClient::drainAllPending()
{
    std::vector<std::int32_t> ids;
    for (const auto& [id, queue] : m_pending)
        if (!queue.empty() && liveView(id)) ids.push_back(id);
    for (std::int32_t id : ids) drainPending(id);
}

void WebSocketRoomClient::writeStreams()
{
    // After a rejoin nothing new goes out before what the server missed has been sent again.
    if (!isInRoom() || !m_awaitingPosition.empty()) return;
    const double now = m_clock();
    if (now < m_nextWrite) return;
    const double interval = 1.0 / m_rate;
    m_nextWrite = now - m_nextWrite > interval ? now + interval : m_nextWrite + interval;
    std::vector<std::int32_t> mine;
    for (const NetworkObject& o : m_objects)
        if (o.isMine) mine.push_back(o.id);
    const std::uint64_t session = m_session;
    for (std::int32_t id : mine) {
        if (session != m_session || !isInRoom() || !findObject(id)) return;
        ViewEntry* view = liveView(id);
        if (!view) continue;
        auto alive = view->alive.lock();
        StateStream stream = StateStream::forWriting();
        view->handler->onSerializeView(stream, m_room.localActor);
        if (stream.values().empty() || session != m_session || !isInRoom()) continue;
        if (!MessageCodec::valuesFit(stream.values())) {
            m_log.error("rooms: the update of view " + std::to_string(id) + " is over the caps and was not sent");
            continue;
        }
        std::vector<StreamValue> values = stream.takeValues();
        if (!send(CM{CM::WriteStream{id, values}})) continue;
        ++m_streamCounts[id];
        std::deque<std::vector<StreamValue>>& kept = m_written[id];
        kept.push_back(std::move(values));
        if (kept.size() > kKeptWrites) kept.pop_front();
    }
}

bool WebSocketRoomClient::callOthers(std::int32_t viewId, const std::string& method, const std::vector<StreamValue>& args)
{
    if (!isInRoom()) {
        m_log.info("rooms: remote call ignored, not in a room");
        return false;
    }
    if (!TextRules::isValidName(method) || (!isSceneView(viewId) && !findObject(viewId)) || !MessageCodec::valuesFit(args)) {
        m_log.error("rooms: remote call refused, invalid view, method name or arguments");
        return false;
    }
    return send(CM{CM::CallOthers{viewId, method, args}});
}

// ---- rejoin after this client's own connection dropped ----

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
    for (const NetworkObject& o : m_objects)
        if (m_room.findPlayer(o.ownerActor)) {
            m_knownObjects.insert(o.id);
            if (o.isMine) m_awaitingPosition.insert(o.id);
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
        count = m.updates;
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
