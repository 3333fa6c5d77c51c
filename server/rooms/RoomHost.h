#pragma once
#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include "platform/rooms/protocol/ClientMessage.h"
#include "platform/rooms/protocol/ServerMessage.h"
#include "server/rooms/Peer.h"
#include "server/rooms/ServerPlayer.h"
#include "server/rooms/ServerConfig.h"
#include "server/rooms/ServerLog.h"
#include "server/rooms/VersionSpace.h"

// The rooms and lobbies of the server: it reads every client message, checks it against the
// sender's place (version, lobby, room, master, owner) and tells the right players. It knows
// nothing of sockets; connections reach it through Peer.
class RoomHost {
public:
    RoomHost(const ServerConfig& config, const ServerLog& log, boost::asio::io_context& io);
    RoomHost(const RoomHost&) = delete;
    RoomHost& operator=(const RoomHost&) = delete;

    // Called by a session once its WebSocket is open; the player lives until leave(player).
    ServerPlayer& join(Peer& peer);
    // Called by a session for every binary frame the client sent.
    void receive(ServerPlayer& player, std::string_view frame);
    // Called by a session when its connection has ended, for whatever reason.
    void leave(ServerPlayer& player);

    std::size_t roomCount() const { return m_roomCount; }
    std::size_t playerCount() const { return m_players.size(); }

private:
    using M = ClientMessage;
    void handle(ServerPlayer& p, const M::Hello& m);
    void handle(ServerPlayer& p, const M::SetNickName& m);
    void handle(ServerPlayer& p, const M::JoinLobby& m);
    void handle(ServerPlayer& p, const M::LeaveLobby& m);
    void handle(ServerPlayer& p, const M::CreateRoom& m);
    void handle(ServerPlayer& p, const M::JoinRoom& m);
    void handle(ServerPlayer& p, const M::JoinRandomRoom& m);
    void handle(ServerPlayer& p, const M::LeaveRoom& m);
    void handle(ServerPlayer& p, const M::CloseRoom& m);
    void handle(ServerPlayer& p, const M::LoadScene& m);
    void handle(ServerPlayer& p, const M::CreateObject& m);
    void handle(ServerPlayer& p, const M::WriteStream& m);
    void handle(ServerPlayer& p, const M::CallOthers& m);

    void enterRoom(ServerPlayer& p, Room& room);
    void exitRoom(ServerPlayer& p);
    void refuse(ServerPlayer& p, const char* op, ReturnCode code, const std::string& message);
    void failRequest(ServerPlayer& p, ServerMessage::Request request, ReturnCode code, const std::string& message);
    void sendRoomList(ServerPlayer& p, const std::vector<RoomListEntry>& rooms);
    void roomChanged(VersionSpace& space, Room& room);
    void scheduleFlush(VersionSpace& space);
    void flushLobbies();
    std::string who(const ServerPlayer& p) const;

    static SharedFrame frame(ServerMessage::Body body);

    const ServerConfig& m_config;
    const ServerLog& m_log;
    boost::asio::io_context& m_io;
    std::unordered_map<ServerPlayer*, std::unique_ptr<ServerPlayer>> m_players;
    std::unordered_map<std::string, std::unique_ptr<VersionSpace>> m_spaces;
    std::unordered_set<VersionSpace*> m_spacesWithReports;
    bool m_flushPosted = false;
    std::size_t m_roomCount = 0;
    std::mt19937 m_random;
    std::string_view m_frame;  // the frame being handled
};
