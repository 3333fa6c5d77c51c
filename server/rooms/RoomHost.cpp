#include "server/rooms/RoomHost.h"

#include <boost/asio/post.hpp>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"
#include "protocol/TextRules.h"
#include "server/names/PlayerName.h"
#include "server/rooms/PrivateCodes.h"

using CM = ClientMessage;
using SM = ServerMessage;

namespace {

// A nickname may be empty; one that is not follows the player-name rules of both servers.
constexpr const char* kNickNameRule =
    "the nickname holds control or invisible formatting characters, or nothing visible";
bool acceptableNickName(const std::string& nick)
{
    return nick.empty() || checkPlayerName(nick) == NameFault::None;
}
std::string seconds(int n)
{
    return std::to_string(n) + (n == 1 ? " second" : " seconds");
}

// Frames a player may send while one of its requests waits for the directory.
constexpr std::size_t kMaxHeldFrames = 64;
// Redirects one random join may go through before it gives up.
constexpr int kMaxRandomHops = 3;
}  // namespace

RoomHost::RoomHost(const ServerConfig& config, const ServerLog& log, boost::asio::io_context& io, SharedLimits& limits,
                   ServerMetrics& metrics, std::size_t thread)
    : m_config(config), m_log(log), m_limits(limits), m_metrics(metrics), m_thread(thread), m_tickTimer(io),
      m_random(std::random_device{}())
{
}

// Arms the timer for one tick; the handler arms it again only after tick has returned, so two
// ticks never overlap and a slow tick delays the next one.
void RoomHost::start()
{
    m_tickTimer.expires_after(m_config.lobbyFlushInterval);
    m_tickTimer.async_wait([this](boost::system::error_code ec) {
        if (ec) return;
        tick();
        start();
    });
}

void RoomHost::stop()
{
    // The cancelled wait completes with an error code, on which the handler returns without arming
    // the timer again.
    m_tickTimer.cancel();
}

void RoomHost::setDirectory(RoomDirectory* directory)
{
    // Null is allowed and means that this host works alone: every use of the directory is guarded
    // by a check or sits behind one.
    m_directory = directory;
    if (m_directory)
        m_directory->setLobbySink([this](const std::string& version, const std::vector<RoomListEntry>& changes) {
            remoteLobbyChanged(version, changes);
        });
}

// Rooms of other nodes join the lobby's list beside this node's; a name this node holds
// itself keeps its own entry.
void RoomHost::remoteLobbyChanged(const std::string& gameVersion, const std::vector<RoomListEntry>& changes)
{
    // A version nobody here uses has no space, and news about it is dropped rather than creating
    // one.
    const auto space = m_spaces.find(gameVersion);
    if (space == m_spaces.end()) return;
    for (const RoomListEntry& entry : changes)
        if (!space->second->findRoom(entry.name)) space->second->feed().remoteChanged(entry);
}

// Has to follow every change to a room's players or its open flag, since the lobby feed and the
// directory learn of it only here. A scene change needs no call because the list entry carries no
// scene.
void RoomHost::roomChanged(VersionSpace& space, Room& room)
{
    space.roomChanged(room);
    if (m_directory) m_directory->roomChanged(space.gameVersion(), room.listEntry(), room.joinable());
}

void RoomHost::tick()
{
    const Clock::time_point now = Clock::now();
    expireSeats(now);
    for (auto& [version, space] : m_spaces) flushLobby(*space);
    if (m_directory) {
        m_directory->reportLoad(m_roomCount, m_players.size());
        for (auto& [version, space] : m_spaces) m_directory->watchLobby(version, !space->lobby().empty());
    }
    if (now - m_lastHousekeeping < std::chrono::seconds(1)) return;
    m_lastHousekeeping = now;
    expireHiddenRooms(now);
    closeIdleRooms(now);
    if (m_thread == 0) {
        std::lock_guard<std::mutex> lock(m_limits.mutex);
        m_limits.addresses.sweep(now);
    }
}

// Encodes the message once. A broadcast hands the same immutable string to each receiver, so the
// cost of encoding does not grow with the room.
SharedFrame RoomHost::frame(ServerMessage::Body body)
{
    return std::make_shared<const std::string>(MessageCodec::encode(ServerMessage{std::move(body)}));
}

std::string RoomHost::who(const ServerPlayer& p) const
{
    return "conn " + std::to_string(p.peer->connectionId());
}

// Registers a connection before its hello: the player has no version space yet, and process lets
// nothing but a hello through until it has one. The returned reference stays valid until leave or
// moveAway gives the player up.
ServerPlayer& RoomHost::join(Peer& peer, AddressEntry& address)
{
    const Clock::time_point now = Clock::now();
    auto player = std::make_unique<ServerPlayer>();
    player->lastHeard = now;
    player->peer = &peer;
    player->address = &address;
    // The duration is the time in which the configured rate yields one full burst: a burst of 10
    // at 2 requests per second gives 5 seconds.
    player->roomRequests = TokenBucket(m_config.roomRequestBurst,
                                       std::chrono::duration<double>(m_config.roomRequestBurst / m_config.roomRequestsPerSecond), now);
    player->pageRequests = TokenBucket(m_config.pageRequestBurst,
                                       std::chrono::duration<double>(m_config.pageRequestBurst / m_config.pageRequestsPerSecond), now);
    player->guesses = TokenBucket(m_config.guessesPerConnection, std::chrono::minutes(1), now);
    player->serial = m_nextSerial++;
    // Taken before the pointer moves into the map. The player itself stays where it is on the
    // heap, so this reference and the raw pointers in the maps remain good.
    ServerPlayer& ref = *player;
    m_bySerial.emplace(ref.serial, &ref);
    m_players.emplace(&ref, std::move(player));
    m_playerCount.store(m_players.size(), std::memory_order_relaxed);
    return ref;
}

void RoomHost::leave(ServerPlayer& player)
{
    // A connection that ends without a leave-room keeps its place for a rejoin.
    if (player.room) {
        if (m_config.rejoinWindow.count() > 0) keepInactive(player);
        else exitRoom(player);
    }
    if (player.space) {
        player.space->removeFromLobby(player);
        if (--player.space->playerCount == 0 && player.space->roomCount() == 0) {
            if (m_directory) m_directory->watchLobby(player.space->gameVersion(), false);
            m_spaces.erase(player.space->gameVersion());
        }
    }
    endPrivateCreate(player);
    m_bySerial.erase(player.serial);
    m_players.erase(&player);
    m_playerCount.store(m_players.size(), std::memory_order_relaxed);
}

// Directory answers keep a serial instead of a pointer, because the player may have left or moved
// meanwhile. Serials only count up, so an old one does not find a newer player.
ServerPlayer* RoomHost::bySerial(std::uint64_t serial) const
{
    const auto it = m_bySerial.find(serial);
    return it == m_bySerial.end() ? nullptr : it->second;
}

void RoomHost::receive(ServerPlayer& player, std::string_view bytes)
{
    // Set even for frames that are only queued: recordUpdate uses this time to judge which updates
    // the player may have missed.
    player.lastHeard = Clock::now();
    if (!player.waiting) return process(player, bytes);
    // Bounds the memory one waiting player can take: 64 frames are queued, and the next one closes
    // the connection.
    if (player.held.size() >= kMaxHeldFrames) {
        player.peer->closeWithError(ReturnCode::LimitReached, "too many messages while a room request is answered");
        return;
    }
    // Stored as a string of its own, since the view promises nothing about the bytes after this
    // call.
    player.held.emplace_back(bytes);
}

void RoomHost::process(ServerPlayer& player, std::string_view bytes)
{
    ClientMessage message;
    MessageCodec::Failure failure;
    if (!MessageCodec::decode(bytes, message, failure)) {
        player.peer->closeWithError(failure.code, failure.reason);
        return;
    }
    const bool isHello = std::holds_alternative<M::Hello>(message.body);
    if (isHello == player.helloDone) {
        player.peer->closeWithError(ReturnCode::HelloRequired,
                                    isHello ? "hello was already sent" : "the first message must be a hello");
        return;
    }
    if (m_log.enabled(ServerLog::Level::Debug))
        m_log.debug(who(player) + ": " + ClientMessage::opName(message.body));
    m_frame = bytes;
    noteGameMessage(player, message);
    std::visit([this, &player](const auto& m) { handle(player, m); }, message.body);
    m_frame = {};
}

// Answers an operation that is not a room request. The connection stays open and the player's
// state is left as it was.
void RoomHost::refuse(ServerPlayer& p, const char* op, ReturnCode code, const std::string& message)
{
    if (m_log.enabled(ServerLog::Level::Debug)) m_log.debug(who(p) + ": refused " + op + ": " + message);
    p.peer->send(frame(SM::Error{code, message, false}));
}

void RoomHost::failRequest(ServerPlayer& p, SM::Request request, ReturnCode code, const std::string& message)
{
    if (m_log.enabled(ServerLog::Level::Debug))
        m_log.debug(who(p) + ": request " + std::to_string(static_cast<int>(request)) + " failed: " + message);
    if (request == SM::Request::JoinRandomRoom && code == ReturnCode::NoRoomAvailable) p.randomMissAt = Clock::now();
    if (request == SM::Request::CreateRoom) endPrivateCreate(p);
    p.peer->send(frame(SM::RequestFailed{request, code, message}));
}

void RoomHost::handle(ServerPlayer& p, const M::Hello& m)
{
    // An older client is answered in its own version: it only tells nothing of what it read.
    if (m.protocolVersion < ProtocolLimits::kOldestProtocolVersion || m.protocolVersion > ProtocolLimits::kProtocolVersion) {
        p.peer->closeWithError(ReturnCode::UnsupportedProtocol,
                               "this server speaks protocols " + std::to_string(ProtocolLimits::kOldestProtocolVersion) +
                                   " to " + std::to_string(ProtocolLimits::kProtocolVersion));
        return;
    }
    if (!TextRules::isValidName(m.gameVersion)) {
        p.peer->closeWithError(ReturnCode::InvalidName, "the game version is not a valid name");
        return;
    }
    if (!TextRules::isValidNickName(m.nickName) || !acceptableNickName(m.nickName)) {
        p.peer->closeWithError(ReturnCode::InvalidName, kNickNameRule);
        return;
    }
    if (!m.region.empty() && m.region != m_config.region) {
        p.peer->closeWithError(ReturnCode::WrongRegion, "this server serves region " + m_config.region);
        return;
    }
    auto& space = m_spaces[m.gameVersion];
    if (!space) space = std::make_unique<VersionSpace>(m.gameVersion);
    p.space = space.get();
    ++space->playerCount;
    p.helloDone = true;
    p.nickName = m.nickName;
    p.tellsReads = m.protocolVersion >= 4;
    p.protocol = m.protocolVersion;
    p.peer->send(frame(SM::Welcome{m.protocolVersion, m_config.region}));
}

void RoomHost::handle(ServerPlayer& p, const M::SetNickName& m)
{
    if (!TextRules::isValidNickName(m.nickName) || !acceptableNickName(m.nickName)) {
        refuse(p, "set-nickname", ReturnCode::InvalidName, kNickNameRule);
        return;
    }
    p.nickName = m.nickName;
    if (p.room) p.room->broadcast(frame(SM::PlayerRenamed{{p.actor, p.nickName}}), &p);
}

void RoomHost::handle(ServerPlayer& p, const M::JoinLobby&)
{
    if (p.room) {
        refuse(p, "join-lobby", ReturnCode::AlreadyInRoom, "leave the room before joining the lobby");
        return;
    }
    // Each join-lobby brings a first page: after the connection's first, it counts as a page request.
    if (p.joinedLobby && !p.pageRequests.take(Clock::now())) {
        m_metrics.refuse(ServerMetrics::Refusal::PageRequests);
        return refuse(p, "join-lobby", ReturnCode::TooManyRequests, "too many page requests; slow down");
    }
    p.joinedLobby = true;
    p.space->addToLobby(p);
    if (m_directory) m_directory->watchLobby(p.space->gameVersion(), true);  // other nodes' rooms follow
    p.peer->send(frame(SM::LobbyJoined{}));
    p.peer->send(frame(p.space->feed().firstPage(p.lobby)));
}

void RoomHost::handle(ServerPlayer& p, const M::LeaveLobby&)
{
    p.space->removeFromLobby(p);
    p.peer->send(frame(SM::LobbyLeft{}));
}

void RoomHost::handle(ServerPlayer& p, const M::MoreRooms&)
{
    // Checked before the token is taken, so a request outside the lobby does not use up the
    // allowance.
    if (!p.inLobby) return refuse(p, "more-rooms", ReturnCode::NotInLobby, "join the lobby first");
    if (!p.pageRequests.take(Clock::now())) {
        m_metrics.refuse(ServerMetrics::Refusal::PageRequests);
        return refuse(p, "more-rooms", ReturnCode::TooManyRequests, "too many page requests; slow down");
    }
    p.peer->send(frame(p.space->feed().nextPage(p.lobby)));
}

// Takes one token for a room request. On false the failure has already been sent, so the caller
// only returns; sending another would answer the request twice.
bool RoomHost::takeRoomRequest(ServerPlayer& p, SM::Request request)
{
    if (p.roomRequests.take(Clock::now())) return true;
    m_metrics.refuse(ServerMetrics::Refusal::RoomRequests);
    failRequest(p, request, ReturnCode::TooManyRequests, "too many room requests; try again in a second");
    return false;
}

// A random search is a join-random and, when that finds nothing, a create. Two players who
// search at the same moment both find nothing, so each create of a public room that follows
// its own failed join-random by a few seconds looks again first: a room that has become
// joinable here meanwhile (one thread handles its requests one after the other), or, with
// several threads, the room of the search just before, handed out under the shared
// directory's lock, or with several nodes, by one script in Redis. The player then joins that
// room instead of making its own; the joined-room it gets names the room (from another node,
// a redirect of its random join). True when the request has been taken care of.
namespace {
// How many times one search's create may be sent on to another room before it makes its own.
constexpr int kMaxPairingMoves = 3;
}  // namespace

bool RoomHost::pairSearch(ServerPlayer& p, const M::CreateRoom& m)
{
    constexpr auto kPairingWindow = std::chrono::seconds(5);
    if (!m.visible || !m.open || !p.randomMissAt || Clock::now() - *p.randomMissAt > kPairingWindow) return false;
    // A search sent here for the room the directory handed it takes that room and no other.
    // Another joinable room of this thread may be one handed to a search still on its way
    // (from another thread or node): taking it would leave the handed room waiting alone, as
    // the directory offers it to no later search.
    const bool handed = m_arrived && !p.pairingRoom.empty();
    Room* room = handed ? p.space->findRoom(p.pairingRoom) : p.space->pickRandomJoinable(m_random);
    if (room && room->joinable()) {
        p.randomMissAt.reset();
        p.pairingRoom.clear();
        if (m_log.enabled(ServerLog::Level::Debug)) m_log.debug(who(p) + ": its search meets room " + room->name());
        enterRoom(p, *room);
        return true;
    }
    // Sent here for a search's room that this thread has not made yet: once more, after what
    // this thread has queued already (the making of that room among it). A handed room that is
    // here but full went to a random join meanwhile: no use waiting for it.
    if (m_arrived && !p.pairingRetried && !(handed && room)) {
        p.pairingRetried = true;
        const std::uint64_t serial = p.serial;
        std::string request = MessageCodec::encode(CM{m});
        p.waiting = true;
        boost::asio::post(m_tickTimer.get_executor(), [this, serial, request = std::move(request)] {
            ServerPlayer* player = bySerial(serial);
            if (!player) return;
            player->waiting = false;
            m_arrived = true;
            process(*player, request);
            m_arrived = false;
            answered(serial);
        });
        return true;
    }
    p.pairingRetried = false;
    p.pairingRoom.clear();
    // The room it was sent to went to someone else: it asks the directory again, a few times.
    if (m_arrived && ++p.pairingMoves > kMaxPairingMoves) return false;
    // The directory pairs the searches of several threads, or of several nodes.
    if (!m_directory || p.space->findRoom(m.name)) return false;
    const std::string version = p.space->gameVersion();
    auto answer = later(p, [this, m](ServerPlayer& player, RoomDirectory::Route route) {
        if (player.room) return failRequest(player, SM::Request::CreateRoom, ReturnCode::AlreadyInRoom, "already in a room");
        player.randomMissAt.reset();
        if (m_log.enabled(ServerLog::Level::Debug) && !route.room.empty())
            m_log.debug(who(player) + ": its search is handed room " + route.room +
                        (route.kind == RoomDirectory::Route::Kind::Elsewhere ? " on " + route.url
                                                                             : " on thread " + std::to_string(route.thread)));
        switch (route.kind) {
        case RoomDirectory::Route::Kind::Here:
            if (onOtherThread(route)) {
                // The other search's room is there: the create is handled again on that thread,
                // which joins the room (or, if it has gone, makes this one there).
                player.randomMissAt = Clock::now();
                player.pairingRoom = route.room;
                return moveAway(player, route.thread, MessageCodec::encode(CM{m}));
            }
            if (Room* seat = player.space->findRoom(route.room); seat && seat->joinable()) return enterRoom(player, *seat);
            // Taken by someone else meanwhile: ask again, a few times.
            player.randomMissAt = Clock::now();
            if (++player.pairingMoves <= kMaxPairingMoves && pairSearch(player, m)) return;
            return claimAndCreate(player, m);
        case RoomDirectory::Route::Kind::Elsewhere:
            // The other search's room is on another node: the player goes on there as the
            // random join it continues (and, if that room has gone, searches again).
            player.randomMissAt = Clock::now();
            return redirect(player, SM::Request::JoinRandomRoom, route);
        case RoomDirectory::Route::Kind::Nowhere:
            return createRoom(player, m, true);  // claimed, and the next search comes here
        default:
            return claimAndCreate(player, m);
        }
    });
    m_directory->pairSearch(version, m.name, [this, serial = p.serial, version, name = m.name,
                                              answer = std::move(answer)](RoomDirectory::Route route) mutable {
        // A player gone meanwhile lets go of the name claimed for its room, which the next
        // search would otherwise be handed.
        if (!bySerial(serial) && route.kind == RoomDirectory::Route::Kind::Nowhere)
            m_directory->roomChanged(version, RoomListEntry{name, false, false, 0, 1, true}, false);
        answer(std::move(route));
    });
    return true;
}

void RoomHost::handle(ServerPlayer& p, const M::CreateRoom& m)
{
    constexpr auto kRequest = SM::Request::CreateRoom;
    if (p.room) return failRequest(p, kRequest, ReturnCode::AlreadyInRoom, "already in a room");
    // A search's create handled again (moved to its room's thread, or once more after what
    // that thread had queued) was counted when it came.
    if (!m_arrived && !takeRoomRequest(p, kRequest)) return;
    if (!TextRules::isValidName(m.name)) return failRequest(p, kRequest, ReturnCode::InvalidName, "invalid room name");
    if (m.maxPlayers < 1 || m.maxPlayers > ProtocolLimits::kMaxPlayersPerRoom)
        return failRequest(p, kRequest, ReturnCode::InvalidMaxPlayers, "max players must be 1 to 255");
    // Digits-only names are private rooms' codes: a room in the lobby under one would stand on
    // a code, and its "taken" would tell of private rooms.
    if (m.visible && PrivateCodes::hasCodeForm(m.name))
        return failRequest(p, kRequest, ReturnCode::InvalidName,
                           "a visible room's name must not be digits only: those are private room codes");
    if (!m_arrived) {
        p.pairingMoves = 0;
        p.pairingRoom.clear();
        endPrivateCreate(p);
        p.codePick = {};
        if (!m.visible && privateCreate(p, m)) return;
    }
    if (pairSearch(p, m)) return;
    claimAndCreate(p, m);
}

// The name must be free on every thread and node before the room is made.
void RoomHost::claimAndCreate(ServerPlayer& p, const M::CreateRoom& m)
{
    if (!m_directory || p.space->findRoom(m.name)) return createRoom(p, m, false);
    // The name must be free on every node: a private room's code finds one room only.
    const std::string version = p.space->gameVersion();
    p.waiting = true;
    // The request is made anew from the message: this may run from a directory's answer, long
    // after the frame that asked has gone.
    m_directory->claimName(version, m.name, [this, serial = p.serial, m, version,
                                             request = MessageCodec::encode(CM{m})](RoomDirectory::Claim claim) {
        ServerPlayer* player = bySerial(serial);
        if (!player) {
            if (claim == RoomDirectory::Claim::Free)
                m_directory->roomChanged(version, RoomListEntry{m.name, false, false, 0, 1, true}, false);
            return;
        }
        player->waiting = false;
        if (claim == RoomDirectory::Claim::Taken) return takenElsewhere(*player, m, request);
        createRoom(*player, m, claim == RoomDirectory::Claim::Free);
        answered(serial);
    });
}

// A name taken on another thread: the player goes there, where the room's kind and maker
// decide whether the answer is a guess. On another node neither is known here, so it is one.
void RoomHost::takenElsewhere(ServerPlayer& p, const M::CreateRoom& m, const std::string& request)
{
    if (p.codePick.active) {  // the server's own draw: another one
        createWithDrawnCode(p, m);
        return answered(p.serial);
    }
    const auto refuseTaken = [this, visible = m.visible](ServerPlayer& player) {
        if (visible) chargeGuess(player, Clock::now());  // an old client's private create paid already
        failRequest(player, SM::Request::CreateRoom, ReturnCode::RoomNameTaken, "a room with that name exists");
    };
    if (m_config.threads <= 1) {
        refuseTaken(p);
        answered(p.serial);
        return;
    }
    m_directory->findByName(p.space->gameVersion(), m.name,
                            later(p, [this, m, request, refuseTaken](ServerPlayer& player, RoomDirectory::Route route) {
                                if (onOtherThread(route) && !player.room && !player.space->findRoom(m.name))
                                    return moveAway(player, route.thread, request);
                                if (player.space->findRoom(m.name)) return createRoom(player, m, false);
                                refuseTaken(player);
                            }));
}

// The checks again (the world may have changed while the directory answered), then the room.
void RoomHost::createRoom(ServerPlayer& p, const M::CreateRoom& m, bool claimed)
{
    constexpr auto kRequest = SM::Request::CreateRoom;
    const auto release = [&] {
        if (claimed)
            m_directory->roomChanged(p.space->gameVersion(), RoomListEntry{m.name, false, false, 0, 1, true}, false);
    };
    if (const Room* taken = p.space->findRoom(m.name)) {
        if (p.codePick.active) return createWithDrawnCode(p, m);
        // "Taken" tells that a private room of that name exists: a guess, unless the room is
        // one of this address's own. An old client's private create paid when it came.
        if (m.visible && !taken->visible() && taken->owner() != p.address) chargeGuess(p, Clock::now());
        if (p.codePick.paidGuess && taken->owner() == p.address) refundGuess(p);
        return failRequest(p, kRequest, ReturnCode::RoomNameTaken, "a room with that name exists");
    }
    if (m_limits.rooms.fetch_add(1) >= m_config.maxRooms) {
        m_limits.rooms.fetch_sub(1);
        release();
        m_metrics.refuse(ServerMetrics::Refusal::Rooms);
        return failRequest(p, kRequest, ReturnCode::LimitReached, "the server is full of rooms");
    }
    {
        std::lock_guard<std::mutex> lock(m_limits.mutex);
        if (p.address->rooms >= m_config.roomsPerAddress) {
            m_limits.rooms.fetch_sub(1);
            release();
            m_metrics.refuse(ServerMetrics::Refusal::AddressRooms);
            return failRequest(p, kRequest, ReturnCode::LimitReached, "too many rooms from this network address");
        }
        if (!m.visible && p.address->hiddenRooms >= m_config.hiddenRoomsPerAddress) {
            m_limits.rooms.fetch_sub(1);
            release();
            m_metrics.refuse(ServerMetrics::Refusal::HiddenRooms);
            return failRequest(p, kRequest, ReturnCode::LimitReached, "too many private rooms from this network address");
        }
        ++p.address->rooms;
        if (!m.visible) ++p.address->hiddenRooms;
        endPrivateCreate(p);  // counted as open from now on
    }
    Room& room = p.space->createRoom(m.name, m.visible, m.open, static_cast<int>(m.maxPlayers), p.address);
    if (m_directory) m_directory->roomOwner(p.space->gameVersion(), room.name(), p.address->network);
    ++m_roomCount;
    if (!m.visible) m_hiddenRooms.push_back({p.space->gameVersion(), room.name(), room.createdAt()});
    watchIdle(*p.space, room);
    m_log.debug(who(p) + ": created room " + room.name());
    enterRoom(p, room);
}

void RoomHost::handle(ServerPlayer& p, const M::JoinRoom& m)
{
    constexpr auto kRequest = SM::Request::JoinRoom;
    if (p.room) return failRequest(p, kRequest, ReturnCode::AlreadyInRoom, "already in a room");
    // A player moved here for this join was checked on its first thread; the room it found
    // there and then may be gone now, which is no guess of its own.
    if (m_arrived) return finishJoinByName(p, m.name, true);
    if (!takeRoomRequest(p, kRequest)) return;
    if (!TextRules::isValidName(m.name)) return failRequest(p, kRequest, ReturnCode::InvalidName, "invalid room name");
    // A room in the lobby's list is no secret: joining it by name is no guess.
    Room* local = p.space->findRoom(m.name);
    if (!local || !local->visible()) {
        int retry = 0;
        if (!takeGuess(p, Clock::now(), retry)) {
            m_metrics.refuse(ServerMetrics::Refusal::Guesses);
            return failRequest(p, kRequest, ReturnCode::TooManyGuesses,
                               "too many room codes that found no room; try again in " + seconds(retry));
        }
    }
    if (local || !m_directory) return finishJoinByName(p, m.name, false);
    m_directory->findByName(p.space->gameVersion(), m.name,
                            later(p, [this, name = m.name, request = std::string(m_frame)](ServerPlayer& player,
                                                                                            RoomDirectory::Route route) {
                                if (route.kind == RoomDirectory::Route::Kind::Elsewhere) {
                                    if (player.guess.pending) settleGuess(player, false);  // it found the room
                                    return redirect(player, SM::Request::JoinRoom, route);
                                }
                                if (onOtherThread(route) && !player.room && !player.space->findRoom(name))
                                    return moveAway(player, route.thread, request);
                                finishJoinByName(player, name, false);
                            }));
}

// The join by name on this node. A full or closed private room is a failed guess either way;
// a room that is gone is one only for a name the player typed (a ticket's room may have just
// closed).
void RoomHost::finishJoinByName(ServerPlayer& p, const std::string& name, bool fromTicket)
{
    constexpr auto kRequest = SM::Request::JoinRoom;
    Room* room = p.space->findRoom(name);
    const bool nobodyThere = room && room->awaitingItsPlayers();
    const bool privateRefusal = room && !room->visible() && (!room->open() || room->isFull() || nobodyThere);
    const bool ownRoom = room && room->owner() == p.address;
    if (p.guess.pending) {
        settleGuess(p, ((!room && !fromTicket) || privateRefusal) && !ownRoom);
    } else if (privateRefusal && !ownRoom) {
        chargeGuess(p, Clock::now());
    }
    if (!room) return failRequest(p, kRequest, ReturnCode::RoomNotFound, "no room with that name");
    if (!room->open()) return failRequest(p, kRequest, ReturnCode::RoomClosed, "the room is closed");
    // Only its own players' rejoins get into a room whose players are all away.
    if (nobodyThere) return failRequest(p, kRequest, ReturnCode::RoomClosed, "nobody is in the room now");
    if (room->isFull()) return failRequest(p, kRequest, ReturnCode::RoomFull, "the room is full");
    enterRoom(p, *room);
}

// Tells the client which server to go to and gives it the ticket to present there. The player's
// state here does not change.
void RoomHost::redirect(ServerPlayer& p, SM::Request request, const RoomDirectory::Route& route)
{
    if (m_log.enabled(ServerLog::Level::Debug)) m_log.debug(who(p) + ": redirected to " + route.url);
    p.peer->send(frame(SM::Redirect{request, route.url, route.ticket}));
}

// A random join that found nothing here: a room of another node, or this node's if one has
// become joinable meanwhile.
void RoomHost::finishJoinRandom(ServerPlayer& p, RoomDirectory::Route route)
{
    if (onOtherThread(route)) return moveAway(p, route.thread, {}, route.room, true);
    if (route.kind == RoomDirectory::Route::Kind::Here && !route.room.empty()) {
        Room* picked = p.space->findRoom(route.room);
        if (picked && picked->joinable()) return enterRoom(p, *picked);
    }
    if (Room* room = p.space->pickRandomJoinable(m_random)) return enterRoom(p, *room);
    if (route.kind == RoomDirectory::Route::Kind::Elsewhere) {
        // If the room has gone by the time the client gets there, its create comes back here:
        // a search's, to be paired like one that heard "no room" from this node.
        p.randomMissAt = Clock::now();
        return redirect(p, SM::Request::JoinRandomRoom, route);
    }
    failRequest(p, SM::Request::JoinRandomRoom, ReturnCode::NoRoomAvailable, "no open room with space");
}

void RoomHost::handle(ServerPlayer& p, const M::RedeemTicket& m)
{
    // Checked before the cast, so that only these two values become a Request. Anything else
    // counts as a broken protocol and not as a failed request.
    if (m.request != static_cast<std::uint32_t>(SM::Request::JoinRoom) &&
        m.request != static_cast<std::uint32_t>(SM::Request::JoinRandomRoom)) {
        p.peer->closeWithError(ReturnCode::MalformedMessage, "a ticket completes join-room or join-random-room");
        return;
    }
    const auto request = static_cast<SM::Request>(m.request);
    if (p.room) return failRequest(p, request, ReturnCode::AlreadyInRoom, "already in a room");
    if (!takeRoomRequest(p, request)) return;
    if (!m_directory) return failRequest(p, request, ReturnCode::TicketRefused, "this server takes no tickets");
    // The answer may be empty, for a ticket the directory does not accept; joinFromTicket turns
    // that into a refusal.
    m_directory->redeem(m.ticket, later(p, [this, request](ServerPlayer& player, std::optional<RoomDirectory::Ticket> t) {
                            joinFromTicket(player, request, std::move(t));
                        }));
}

// The node a ticket names decides: it alone knows whether the room still has a seat. A random
// join whose room filled meanwhile tries again, here first, then elsewhere a few times.
void RoomHost::joinFromTicket(ServerPlayer& p, SM::Request request, std::optional<RoomDirectory::Ticket> ticket)
{
    if (!ticket || ticket->request != request || ticket->gameVersion != p.space->gameVersion())
        return failRequest(p, request, ReturnCode::TicketRefused, "the ticket is unknown, used or expired");
    Room* room = p.space->findRoom(ticket->room);
    if (m_log.enabled(ServerLog::Level::Debug)) m_log.debug(who(p) + ": its ticket is for room " + ticket->room);
    if (!room && m_config.threads > 1) {
        // The room may be on another thread of this node: the ticket's bearer goes there.
        const bool random = request == SM::Request::JoinRandomRoom;
        m_directory->findByName(
            p.space->gameVersion(), ticket->room,
            later(p, [this, random, name = ticket->room](ServerPlayer& player, RoomDirectory::Route route) {
                if (onOtherThread(route) && !player.room) return moveAway(player, route.thread, {}, name, random);
                if (!random) return finishJoinByName(player, name, true);
                finishJoinRandom(player, {});
            }));
        return;
    }
    if (request == SM::Request::JoinRoom) return finishJoinByName(p, ticket->room, true);
    if (room && room->joinable()) return enterRoom(p, *room);
    if (ticket->hops >= kMaxRandomHops) return finishJoinRandom(p, {});
    m_directory->findRandom(p.space->gameVersion(), ticket->hops,
                            later(p, [this](ServerPlayer& player, RoomDirectory::Route route) {
                                finishJoinRandom(player, std::move(route));
                            }));
}

void RoomHost::handle(ServerPlayer& p, const M::JoinRandomRoom&)
{
    constexpr auto kRequest = SM::Request::JoinRandomRoom;
    if (p.room) return failRequest(p, kRequest, ReturnCode::AlreadyInRoom, "already in a room");
    if (!m_arrived && !takeRoomRequest(p, kRequest)) return;
    // With several threads the pick is made among the rooms of all of them, fairly between
    // the addresses that made them; the room may be here or on another thread.
    if (m_config.threads > 1 && m_directory && !m_arrived) {
        // Even if this thread has a joinable room, the directory chooses, so a player is not tied
        // to the thread its connection happened to land on.
        m_directory->findRandom(p.space->gameVersion(), 0, later(p, [this](ServerPlayer& player, RoomDirectory::Route route) {
                                    finishJoinRandom(player, std::move(route));
                                }));
        return;
    }
    // With one thread the rooms here come first, and the directory is asked only when none of them
    // fits.
    Room* room = p.space->pickRandomJoinable(m_random);
    if (room) return enterRoom(p, *room);
    // A player moved here for a room that filled meanwhile: no second move.
    if (!m_directory || m_arrived)
        return failRequest(p, kRequest, ReturnCode::NoRoomAvailable, "no open room with space");
    m_directory->findRandom(p.space->gameVersion(), 0,
                            later(p, [this](ServerPlayer& player, RoomDirectory::Route route) {
                                finishJoinRandom(player, std::move(route));
                            }));
}

void RoomHost::enterRoom(ServerPlayer& p, Room& room)
{
    p.space->removeFromLobby(p);
    room.add(p);
    if (m_log.enabled(ServerLog::Level::Debug))
        m_log.debug(who(p) + ": in room " + room.name() + " with " + std::to_string(room.members().size()) + " players");
    if (p.tellsReads) room.startReading(p);
    // The directory first: once the player hears it is in, a friend on another thread who
    // asks for the room at once must find it.
    roomChanged(*p.space, room);
    sendRoomState(p, room, nullptr);
    room.broadcast(frame(SM::PlayerEntered{{p.actor, p.nickName}}), &p);
}

// Takes the player out for good, without a seat. Sending left-room is up to the caller.
void RoomHost::exitRoom(ServerPlayer& p)
{
    Room& room = *p.room;
    // Saved before the player's fields are reset, as the others still have to be told who left.
    const std::int32_t actor = p.actor;
    room.remove(p);
    p.room = nullptr;
    p.actor = 0;
    p.objectCount = 0;
    p.rejoinSecret.clear();
    // Comes last because it may destroy the room; the player no longer points to it by then.
    announceDeparture(*p.space, room, actor);
}

// Finishes a departure after the member or seat has been taken out. It gets the space and the
// actor number instead of a player, since a seat that ran out has none. The room may be gone
// afterwards and must not be used by the caller.
void RoomHost::announceDeparture(VersionSpace& space, Room& room, std::int32_t actor)
{
    if (room.empty()) {
        m_log.debug("room " + room.name() + " is empty and removed");
        removeRoom(space, room);
        return;
    }
    // The objects go first, so clients drop them while they still know their owner; the message
    // that follows names the master as it stands after the departure.
    for (std::int32_t id : room.removeObjectsOf(actor)) room.broadcast(frame(SM::ObjectRemoved{id}), nullptr);
    room.broadcast(frame(SM::PlayerLeft{actor, room.masterActor()}), nullptr);
    roomChanged(space, room);
}

void RoomHost::removeRoom(VersionSpace& space, Room& room)
{
    {
        std::lock_guard<std::mutex> lock(m_limits.mutex);
        AddressEntry& owner = *room.owner();
        --owner.rooms;
        if (!room.visible()) {
            --owner.hiddenRooms;
            owner.privateClosed.push_back(Clock::now() + m_config.hiddenRoomTimeout);  // RoomGuesses.cpp
        }
    }
    --m_roomCount;
    m_limits.rooms.fetch_sub(1);
    if (m_directory) {
        RoomListEntry gone = room.listEntry();
        gone.removed = true;
        m_directory->roomChanged(space.gameVersion(), gone, false);
    }
    space.removeRoom(room);
}

void RoomHost::expireHiddenRooms(Clock::time_point now)
{
    // The queue is ordered by creation time, so the first room still within its time ends the
    // search.
    while (!m_hiddenRooms.empty() && now - m_hiddenRooms.front().createdAt >= m_config.hiddenRoomTimeout) {
        const HiddenRoom hidden = std::move(m_hiddenRooms.front());
        m_hiddenRooms.pop_front();
        const auto space = m_spaces.find(hidden.gameVersion);
        if (space == m_spaces.end()) continue;
        Room* room = space->second->findRoom(hidden.name);
        // The same room (not a later one of that name) that only its maker ever entered.
        if (!room || room->createdAt() != hidden.createdAt || room->everJoined()) continue;
        ++m_metrics.roomsExpired;
        m_log.debug("private room " + room->name() + " expired: nobody joined");
        // A copy, because exitRoom takes members out of the room's own list and destroys the room
        // with the last of them.
        const std::vector<ServerPlayer*> members = room->members();
        for (ServerPlayer* member : members) {
            // The reason is sent before left-room, so the client knows why it is out when the
            // departure arrives.
            member->peer->send(frame(SM::Error{ReturnCode::RoomExpired, "nobody joined the private room in time", false}));
            exitRoom(*member);
            member->peer->send(frame(SM::LeftRoom{}));
        }
    }
}

void RoomHost::handle(ServerPlayer& p, const M::LeaveRoom& m)
{
    if (p.room) {
        if (m.becomeInactive && m_config.rejoinWindow.count() > 0) keepInactive(p);
        else exitRoom(p);
    }
    // Sent even when the player was in no room, so a client waiting for it after a room has just
    // expired still gets its answer.
    p.peer->send(frame(SM::LeftRoom{}));
}

void RoomHost::handle(ServerPlayer& p, const M::CloseRoom&)
{
    if (!p.room) return refuse(p, "close-room", ReturnCode::NotInRoom, "not in a room");
    // master() is null while the master is away, so nobody passes this test until it is back or
    // its seat has run out.
    if (p.room->master() != &p) return refuse(p, "close-room", ReturnCode::NotMaster, "only the master closes the room");
    // Closing twice is no error, but the others are not told again.
    if (!p.room->open()) return;
    p.room->close();
    p.room->broadcast(frame(SM::RoomClosed{}), nullptr);
    roomChanged(*p.space, *p.room);
}

void RoomHost::handle(ServerPlayer& p, const M::LoadScene& m)
{
    if (!p.room) return refuse(p, "load-scene", ReturnCode::NotInRoom, "not in a room");
    if (p.room->master() != &p) return refuse(p, "load-scene", ReturnCode::NotMaster, "only the master changes the scene");
    if (!TextRules::isValidName(m.sceneName)) return refuse(p, "load-scene", ReturnCode::InvalidName, "invalid scene name");
    // Stored as well as sent, because players who join or rejoin later read it from joined-room.
    // The master is left out of the broadcast, as it asked for the change.
    p.room->setScene(m.sceneName);
    p.room->broadcast(frame(SM::SceneChanged{m.sceneName}), &p);
}

void RoomHost::handle(ServerPlayer& p, const M::CreateObject& m)
{
    if (!p.room) return refuse(p, "create-object", ReturnCode::NotInRoom, "not in a room");
    if (!TextRules::isValidName(m.templateName))
        return refuse(p, "create-object", ReturnCode::InvalidName, "invalid template name");
    Room& room = *p.room;
    // Both limits are tested before an id is taken, so a refused request uses none up. objectCount
    // is kept in the seat, so a rejoin does not reset it.
    if (p.objectCount >= m_config.maxObjectsPerPlayer || room.objects().size() >= m_config.maxObjectsPerRoom)
        return refuse(p, "create-object", ReturnCode::LimitReached, "too many networked objects");
    const std::int32_t id = room.takeObjectId();
    if (id == 0) return refuse(p, "create-object", ReturnCode::LimitReached, "the room has used up its object ids");
    SM::ObjectCreated created{id, p.actor, m.templateName, m.position, m.rotation, m.group, m.data};
    SharedFrame f = frame(std::move(created));
    // The same frame is stored and sent, so late joiners get exactly what the others got.
    room.addObject({id, p.actor, f});
    ++p.objectCount;
    // Goes to the creator too, which learns the object's id from it.
    room.broadcast(f, nullptr);
}

void RoomHost::handle(ServerPlayer& p, const M::WriteStream& m)
{
    if (!p.room) return refuse(p, "write-stream", ReturnCode::NotInRoom, "not in a room");
    Room::Object* object = p.room->findObject(m.objectId);
    if (!object) return refuse(p, "write-stream", ReturnCode::UnknownView, "no such object in the room");
    if (object->ownerActor != p.actor)
        return refuse(p, "write-stream", ReturnCode::NotOwner, "only the owner writes an object's stream");
    // The update goes out as it came in with only the operation changed: in the usual short
    // form that is one byte, so a busy room is spared decoding and encoding the values again.
    constexpr char kShortWrite[] = {'\x93', static_cast<char>(CM::Op::WriteStream)};
    if (m_frame.size() > 2 && m_frame[0] == kShortWrite[0] && m_frame[1] == kShortWrite[1]) {
        std::string out(m_frame);
        out[1] = static_cast<char>(SM::Op::StreamUpdate);
        SharedFrame f = std::make_shared<const std::string>(std::move(out));
        p.room->broadcast(f, &p);
        p.room->recordUpdate(*object, f, p.lastHeard);  // the writer was heard just now
        return;
    }
    SharedFrame f = frame(SM::StreamUpdate{m.objectId, m.values});
    p.room->broadcast(f, &p);
    p.room->recordUpdate(*object, f, p.lastHeard);  // the writer was heard just now
}

// How far the player has read the others' streams. One that crossed a leave, or names an
// object that has gone, is no fault: it is let be.
void RoomHost::handle(ServerPlayer& p, const M::StreamRead& m)
{
    p.tellsReads = true;
    if (!p.room) return;
    for (const CM::StreamCount& c : m.read) p.room->noteRead(p.actor, c.objectId, c.updates);
}

void RoomHost::handle(ServerPlayer& p, const M::CallOthers& m)
{
    if (!p.room) return refuse(p, "call-others", ReturnCode::NotInRoom, "not in a room");
    if (!TextRules::isValidName(m.method)) return refuse(p, "call-others", ReturnCode::InvalidName, "invalid method name");
    // View ids in this range belong to the scene and have no object in the room, so only ids
    // outside it are looked up. Unlike a stream write, a call may come from any member, not just
    // the object's owner. It is not stored, so players who join later do not get it.
    const bool sceneView = m.viewId >= 1 && m.viewId <= ProtocolLimits::kMaxSceneViewId;
    if (!sceneView && !p.room->findObject(m.viewId))
        return refuse(p, "call-others", ReturnCode::UnknownView, "no such view in the room");
    p.room->broadcast(frame(SM::RemoteCall{m.viewId, p.actor, m.method, m.args}), &p);
}

// Sends each lobby member of the space the room changes it has not read, in one room-list;
// one that fell behind the log gets the list again from its first page.
void RoomHost::flushLobby(VersionSpace& space)
{
    LobbyFeed& feed = space.feed();
    if (space.lobby().empty()) {
        // With nobody to read it, the whole log can go; whoever enters the lobby later starts from
        // a first page.
        feed.trimBefore(feed.endSeq());
        return;
    }
    // Members that have every page and have read as far share one frame.
    std::unordered_map<std::uint64_t, std::pair<SharedFrame, std::uint64_t>> shared;
    std::uint64_t oldest = feed.endSeq();
    std::vector<RoomListEntry> changes;
    for (ServerPlayer* member : space.lobby()) {
        LobbyFeed::Position& position = member->lobby;
        if (position.next != feed.endSeq()) {
            // Sharing is keyed by the position before reading. If two members with every page
            // stand at 40 and the log ends at 50, the first one's frame is stored under 40 and the
            // second gets the same frame and position. A member that still lacks pages is served
            // on its own.
            const auto cached = position.atEnd ? shared.find(position.next) : shared.end();
            if (cached != shared.end()) {
                // The frame is null when reading gave no changes to tell; the position moves on
                // all the same, so they are not read again.
                if (cached->second.first) member->peer->send(cached->second.first);
                position.next = cached->second.second;
            } else {
                const std::uint64_t from = position.next;
                changes.clear();
                if (!feed.readChanges(position, changes)) {
                    member->peer->send(frame(feed.firstPage(position)));
                } else {
                    SharedFrame f;
                    if (!changes.empty()) {
                        f = frame(SM::RoomList{changes});
                        member->peer->send(f);
                    }
                    if (position.atEnd) shared.emplace(from, std::make_pair(f, position.next));
                }
            }
        }
        oldest = std::min(oldest, position.next);
    }
    // The slowest member decides how much of the log must stay. Dropping more would force that
    // member back to the first page.
    feed.trimBefore(oldest);
}
