#include "server/rooms/RoomHost.h"

#include <boost/asio/post.hpp>

#include "platform/rooms/protocol/MessageCodec.h"
#include "platform/rooms/protocol/ProtocolLimits.h"
#include "platform/rooms/protocol/TextRules.h"

using CM = ClientMessage;
using SM = ServerMessage;

RoomHost::RoomHost(const ServerConfig& config, const ServerLog& log, boost::asio::io_context& io)
    : m_config(config), m_log(log), m_io(io), m_random(std::random_device{}())
{
}

SharedFrame RoomHost::frame(ServerMessage::Body body)
{
    return std::make_shared<const std::string>(MessageCodec::encode(ServerMessage{std::move(body)}));
}

std::string RoomHost::who(const ServerPlayer& p) const
{
    return "conn " + std::to_string(p.peer->connectionId());
}

ServerPlayer& RoomHost::join(Peer& peer)
{
    auto player = std::make_unique<ServerPlayer>();
    player->peer = &peer;
    ServerPlayer& ref = *player;
    m_players.emplace(&ref, std::move(player));
    return ref;
}

void RoomHost::leave(ServerPlayer& player)
{
    if (player.room) exitRoom(player);
    if (player.space) {
        player.space->removeFromLobby(player);
        if (--player.space->playerCount == 0 && player.space->roomCount() == 0) {
            m_spacesWithReports.erase(player.space);
            m_spaces.erase(player.space->gameVersion());
        }
    }
    m_players.erase(&player);
}

void RoomHost::receive(ServerPlayer& player, std::string_view bytes)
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
    std::visit([this, &player](const auto& m) { handle(player, m); }, message.body);
    m_frame = {};
}

void RoomHost::refuse(ServerPlayer& p, const char* op, ReturnCode code, const std::string& message)
{
    if (m_log.enabled(ServerLog::Level::Debug)) m_log.debug(who(p) + ": refused " + op + ": " + message);
    p.peer->send(frame(SM::Error{code, message, false}));
}

void RoomHost::failRequest(ServerPlayer& p, SM::Request request, ReturnCode code, const std::string& message)
{
    if (m_log.enabled(ServerLog::Level::Debug))
        m_log.debug(who(p) + ": request " + std::to_string(static_cast<int>(request)) + " failed: " + message);
    p.peer->send(frame(SM::RequestFailed{request, code, message}));
}

void RoomHost::handle(ServerPlayer& p, const M::Hello& m)
{
    if (m.protocolVersion != ProtocolLimits::kProtocolVersion) {
        p.peer->closeWithError(ReturnCode::UnsupportedProtocol,
                               "this server speaks protocol " + std::to_string(ProtocolLimits::kProtocolVersion));
        return;
    }
    if (!TextRules::isValidName(m.gameVersion)) {
        p.peer->closeWithError(ReturnCode::InvalidName, "the game version is not a valid name");
        return;
    }
    if (!TextRules::isValidNickName(m.nickName)) {
        p.peer->closeWithError(ReturnCode::InvalidName, "the nickname holds control characters");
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
    p.peer->send(frame(SM::Welcome{ProtocolLimits::kProtocolVersion, m_config.region}));
}

void RoomHost::handle(ServerPlayer& p, const M::SetNickName& m)
{
    if (!TextRules::isValidNickName(m.nickName)) {
        refuse(p, "set-nickname", ReturnCode::InvalidName, "the nickname holds control characters");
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
    p.space->addToLobby(p);
    p.peer->send(frame(SM::LobbyJoined{}));
    sendRoomList(p, p.space->listableRooms());
}

void RoomHost::handle(ServerPlayer& p, const M::LeaveLobby&)
{
    p.space->removeFromLobby(p);
    p.peer->send(frame(SM::LobbyLeft{}));
}

void RoomHost::sendRoomList(ServerPlayer& p, const std::vector<RoomListEntry>& rooms)
{
    std::size_t i = 0;
    do {
        const std::size_t n = std::min(ProtocolLimits::kMaxRoomListEntries, rooms.size() - i);
        SM::RoomList list;
        list.rooms.assign(rooms.begin() + static_cast<std::ptrdiff_t>(i), rooms.begin() + static_cast<std::ptrdiff_t>(i + n));
        p.peer->send(frame(std::move(list)));
        i += n;
    } while (i < rooms.size());
}

void RoomHost::handle(ServerPlayer& p, const M::CreateRoom& m)
{
    constexpr auto kRequest = SM::Request::CreateRoom;
    if (p.room) return failRequest(p, kRequest, ReturnCode::AlreadyInRoom, "already in a room");
    if (!TextRules::isValidName(m.name)) return failRequest(p, kRequest, ReturnCode::InvalidName, "invalid room name");
    if (m.maxPlayers < 1 || m.maxPlayers > ProtocolLimits::kMaxPlayersPerRoom)
        return failRequest(p, kRequest, ReturnCode::InvalidMaxPlayers, "max players must be 1 to 255");
    if (p.space->findRoom(m.name)) return failRequest(p, kRequest, ReturnCode::RoomNameTaken, "a room with that name exists");
    if (m_roomCount >= m_config.maxRooms) return failRequest(p, kRequest, ReturnCode::LimitReached, "the server is full of rooms");
    Room& room = p.space->createRoom(m.name, m.visible, m.open, static_cast<int>(m.maxPlayers));
    ++m_roomCount;
    m_log.debug(who(p) + ": created room " + room.name());
    enterRoom(p, room);
}

void RoomHost::handle(ServerPlayer& p, const M::JoinRoom& m)
{
    constexpr auto kRequest = SM::Request::JoinRoom;
    if (p.room) return failRequest(p, kRequest, ReturnCode::AlreadyInRoom, "already in a room");
    if (!TextRules::isValidName(m.name)) return failRequest(p, kRequest, ReturnCode::InvalidName, "invalid room name");
    Room* room = p.space->findRoom(m.name);
    if (!room) return failRequest(p, kRequest, ReturnCode::RoomNotFound, "no room with that name");
    if (!room->open()) return failRequest(p, kRequest, ReturnCode::RoomClosed, "the room is closed");
    if (room->isFull()) return failRequest(p, kRequest, ReturnCode::RoomFull, "the room is full");
    enterRoom(p, *room);
}

void RoomHost::handle(ServerPlayer& p, const M::JoinRandomRoom&)
{
    constexpr auto kRequest = SM::Request::JoinRandomRoom;
    if (p.room) return failRequest(p, kRequest, ReturnCode::AlreadyInRoom, "already in a room");
    Room* room = p.space->pickRandomJoinable(m_random);
    if (!room) return failRequest(p, kRequest, ReturnCode::NoRoomAvailable, "no open room with space");
    enterRoom(p, *room);
}

void RoomHost::enterRoom(ServerPlayer& p, Room& room)
{
    p.space->removeFromLobby(p);
    room.add(p);
    SM::JoinedRoom joined;
    joined.name = room.name();
    joined.open = room.open();
    joined.visible = room.visible();
    joined.maxPlayers = static_cast<std::uint32_t>(room.maxPlayers());
    joined.localActor = p.actor;
    joined.masterActor = room.master()->actor;
    joined.scene = room.scene();
    joined.players.reserve(room.members().size());
    for (const ServerPlayer* member : room.members()) joined.players.push_back({member->actor, member->nickName});
    p.peer->send(frame(std::move(joined)));
    for (const Room::Object& o : room.objects()) p.peer->send(o.createdFrame);
    room.broadcast(frame(SM::PlayerEntered{{p.actor, p.nickName}}), &p);
    roomChanged(*p.space, room);
}

void RoomHost::exitRoom(ServerPlayer& p)
{
    Room& room = *p.room;
    const std::int32_t actor = p.actor;
    room.remove(p);
    p.room = nullptr;
    p.actor = 0;
    p.objectCount = 0;
    if (room.empty()) {
        m_log.debug("room " + room.name() + " is empty and removed");
        p.space->reportRemoved(room);
        scheduleFlush(*p.space);
        p.space->removeRoom(room);
        --m_roomCount;
        return;
    }
    for (std::int32_t id : room.removeObjectsOf(actor)) room.broadcast(frame(SM::ObjectRemoved{id}), nullptr);
    room.broadcast(frame(SM::PlayerLeft{actor, room.master()->actor}), nullptr);
    roomChanged(*p.space, room);
}

void RoomHost::handle(ServerPlayer& p, const M::LeaveRoom&)
{
    if (p.room) exitRoom(p);
    p.peer->send(frame(SM::LeftRoom{}));
}

void RoomHost::handle(ServerPlayer& p, const M::CloseRoom&)
{
    if (!p.room) return refuse(p, "close-room", ReturnCode::NotInRoom, "not in a room");
    if (p.room->master() != &p) return refuse(p, "close-room", ReturnCode::NotMaster, "only the master closes the room");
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
    p.room->setScene(m.sceneName);
    p.room->broadcast(frame(SM::SceneChanged{m.sceneName}), &p);
}

void RoomHost::handle(ServerPlayer& p, const M::CreateObject& m)
{
    if (!p.room) return refuse(p, "create-object", ReturnCode::NotInRoom, "not in a room");
    if (!TextRules::isValidName(m.templateName))
        return refuse(p, "create-object", ReturnCode::InvalidName, "invalid template name");
    Room& room = *p.room;
    if (p.objectCount >= m_config.maxObjectsPerPlayer || room.objects().size() >= m_config.maxObjectsPerRoom)
        return refuse(p, "create-object", ReturnCode::LimitReached, "too many networked objects");
    const std::int32_t id = room.takeObjectId();
    if (id == 0) return refuse(p, "create-object", ReturnCode::LimitReached, "the room has used up its object ids");
    SM::ObjectCreated created{id, p.actor, m.templateName, m.position, m.rotation, m.group, m.data};
    SharedFrame f = frame(std::move(created));
    room.addObject({id, p.actor, f});
    ++p.objectCount;
    room.broadcast(f, nullptr);
}

void RoomHost::handle(ServerPlayer& p, const M::WriteStream& m)
{
    if (!p.room) return refuse(p, "write-stream", ReturnCode::NotInRoom, "not in a room");
    const Room::Object* object = p.room->findObject(m.objectId);
    if (!object) return refuse(p, "write-stream", ReturnCode::UnknownView, "no such object in the room");
    if (object->ownerActor != p.actor)
        return refuse(p, "write-stream", ReturnCode::NotOwner, "only the owner writes an object's stream");
    // The update goes out as it came in with only the operation changed: in the usual short
    // form that is one byte, so a busy room is spared decoding and encoding the values again.
    constexpr char kShortWrite[] = {'\x93', static_cast<char>(CM::Op::WriteStream)};
    if (m_frame.size() > 2 && m_frame[0] == kShortWrite[0] && m_frame[1] == kShortWrite[1]) {
        std::string out(m_frame);
        out[1] = static_cast<char>(SM::Op::StreamUpdate);
        p.room->broadcast(std::make_shared<const std::string>(std::move(out)), &p);
        return;
    }
    p.room->broadcast(frame(SM::StreamUpdate{m.objectId, m.values}), &p);
}

void RoomHost::handle(ServerPlayer& p, const M::CallOthers& m)
{
    if (!p.room) return refuse(p, "call-others", ReturnCode::NotInRoom, "not in a room");
    if (!TextRules::isValidName(m.method)) return refuse(p, "call-others", ReturnCode::InvalidName, "invalid method name");
    const bool sceneView = m.viewId >= 1 && m.viewId <= ProtocolLimits::kMaxSceneViewId;
    if (!sceneView && !p.room->findObject(m.viewId))
        return refuse(p, "call-others", ReturnCode::UnknownView, "no such view in the room");
    p.room->broadcast(frame(SM::RemoteCall{m.viewId, p.actor, m.method, m.args}), &p);
}

void RoomHost::roomChanged(VersionSpace& space, Room& room)
{
    space.reportRoom(room);
    scheduleFlush(space);
}

void RoomHost::scheduleFlush(VersionSpace& space)
{
    if (!space.hasReports()) return;
    m_spacesWithReports.insert(&space);
    // Everything that changes while the server works through what it has read goes out in
    // one room-list, once that work is done.
    if (!m_flushPosted) {
        m_flushPosted = true;
        boost::asio::post(m_io, [this] { flushLobbies(); });
    }
}

void RoomHost::flushLobbies()
{
    m_flushPosted = false;
    for (VersionSpace* space : m_spacesWithReports) {
        std::vector<RoomListEntry> reports = space->takeReports();
        if (space->lobby().empty() || reports.empty()) continue;
        for (std::size_t i = 0; i < reports.size(); i += ProtocolLimits::kMaxRoomListEntries) {
            SM::RoomList list;
            const std::size_t end = std::min(reports.size(), i + ProtocolLimits::kMaxRoomListEntries);
            list.rooms.assign(reports.begin() + static_cast<std::ptrdiff_t>(i), reports.begin() + static_cast<std::ptrdiff_t>(end));
            SharedFrame f = frame(std::move(list));
            for (ServerPlayer* member : space->lobby()) member->peer->send(f);
        }
    }
    m_spacesWithReports.clear();
}
