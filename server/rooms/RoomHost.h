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
#include "server/rooms/Player.h"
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
    Player& join(Peer& peer);
    // Called by a session for every binary frame the client sent.
    void receive(Player& player, std::string_view frame);
    // Called by a session when its connection has ended, for whatever reason.
    void leave(Player& player);

    std::size_t roomCount() const { return m_roomCount; }
    std::size_t playerCount() const { return m_players.size(); }

private:
    using M = ClientMessage;
    void handle(Player& p, const M::Hello& m);
    void handle(Player& p, const M::SetNickName& m);
    void handle(Player& p, const M::JoinLobby& m);
    void handle(Player& p, const M::LeaveLobby& m);
    void handle(Player& p, const M::CreateRoom& m);
    void handle(Player& p, const M::JoinRoom& m);
    void handle(Player& p, const M::JoinRandomRoom& m);
    void handle(Player& p, const M::LeaveRoom& m);
    void handle(Player& p, const M::CloseRoom& m);
    void handle(Player& p, const M::LoadScene& m);
    void handle(Player& p, const M::CreateObject& m);
    void handle(Player& p, const M::WriteStream& m);
    void handle(Player& p, const M::CallOthers& m);

    void enterRoom(Player& p, Room& room);
    void exitRoom(Player& p);
    void refuse(Player& p, const char* op, ReturnCode code, const std::string& message);
    void failRequest(Player& p, ServerMessage::Request request, ReturnCode code, const std::string& message);
    void sendRoomList(Player& p, const std::vector<RoomListEntry>& rooms);
    void roomChanged(VersionSpace& space, Room& room);
    void scheduleFlush(VersionSpace& space);
    void flushLobbies();
    std::string who(const Player& p) const;

    static SharedFrame frame(ServerMessage::Body body);

    const ServerConfig& m_config;
    const ServerLog& m_log;
    boost::asio::io_context& m_io;
    std::unordered_map<Player*, std::unique_ptr<Player>> m_players;
    std::unordered_map<std::string, std::unique_ptr<VersionSpace>> m_spaces;
    std::unordered_set<VersionSpace*> m_spacesWithReports;
    bool m_flushPosted = false;
    std::size_t m_roomCount = 0;
    std::mt19937 m_random;
    std::string_view m_frame;  // the frame being handled
};
