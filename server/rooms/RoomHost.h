#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <queue>
#include <vector>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include "protocol/ClientMessage.h"
#include "protocol/ServerMessage.h"
#include "server/rooms/AddressBook.h"
#include "server/rooms/Peer.h"
#include "server/rooms/PlayerTransfer.h"
#include "server/rooms/SharedLimits.h"
#include "server/rooms/ServerPlayer.h"
#include "server/rooms/ServerConfig.h"
#include "server/rooms/ServerLog.h"
#include "server/rooms/ServerMetrics.h"
#include "server/rooms/TokenBucket.h"
#include "server/rooms/VersionSpace.h"
#include "server/rooms/cluster/RoomDirectory.h"

// The rooms and lobbies of the server: it reads every client message, checks it against the
// sender's place (version, lobby, room, master, owner) and its limits (requests, guesses at
// private rooms, private rooms of its address) and tells the right players. It knows nothing
// of sockets; connections reach it through Peer.
//
// Each server thread has its own, with the rooms made on that thread; a player who asks for a
// room of another thread is handed over there (Peer::moveTo, then adopt on that thread).
class RoomHost {
public:
    using Clock = std::chrono::steady_clock;

    // thread: the index of the server thread it runs on.
    RoomHost(const ServerConfig& config, const ServerLog& log, boost::asio::io_context& io, SharedLimits& limits,
             ServerMetrics& metrics, std::size_t thread = 0);
    RoomHost(const RoomHost&) = delete;
    RoomHost& operator=(const RoomHost&) = delete;

    // Starts the lobby updates and the expiry of private rooms; stop() ends them.
    void start();
    void stop();
    // Called by a session once its WebSocket is open; the player lives until leave(player).
    ServerPlayer& join(Peer& peer, AddressEntry& address);
    // Called by a session for every binary frame the client sent.
    void receive(ServerPlayer& player, std::string_view frame);
    // Called by a session when its connection has ended, for whatever reason.
    void leave(ServerPlayer& player);
    // Called by a session that arrived from another thread: the player is taken in and its
    // request finished here; it lives until leave(player) or its next move.
    ServerPlayer& adopt(Peer& peer, PlayerTransfer transfer);

    // Makes the rooms of other nodes reachable through the shared directory; without one
    // (nullptr) this server is the whole service. Set before start().
    void setDirectory(RoomDirectory* directory);
    // Gives back the capacity kept for players and rooms that have gone (SpareCapacity.cpp).
    void releaseSpare();

    // Bytes a second the player may send now: the connection's cap, and in a room its share of
    // what the room may relay to any one member (RoomTraffic.cpp).
    double byteRate(const ServerPlayer& player) const;

    // Readable from any thread (the metrics).
    std::size_t roomCount() const { return m_roomCount.load(std::memory_order_relaxed); }
    std::size_t playerCount() const { return m_playerCount.load(std::memory_order_relaxed); }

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
    void handle(ServerPlayer& p, const M::MoreRooms& m);
    void handle(ServerPlayer& p, const M::RejoinRoom& m);
    void handle(ServerPlayer& p, const M::RedeemTicket& m);
    void handle(ServerPlayer& p, const M::StreamRead& m);

    void process(ServerPlayer& p, std::string_view frame);
    ServerPlayer* bySerial(std::uint64_t serial) const;
    // Wraps the handling of a directory answer: it runs only if the player is still there,
    // and the frames it sent meanwhile are handled after it.
    template <class F>
    auto later(ServerPlayer& p, F f);
    void resume(std::uint64_t serial);
    void createRoom(ServerPlayer& p, const M::CreateRoom& m, bool claimed);
    void takenElsewhere(ServerPlayer& p, const M::CreateRoom& m, const std::string& request);
    bool pairSearch(ServerPlayer& p, const M::CreateRoom& m);
    void claimAndCreate(ServerPlayer& p, const M::CreateRoom& m);
    void finishJoinByName(ServerPlayer& p, const std::string& name, bool fromTicket);
    void finishJoinRandom(ServerPlayer& p, RoomDirectory::Route route);
    void joinFromTicket(ServerPlayer& p, ServerMessage::Request request, std::optional<RoomDirectory::Ticket> ticket);
    void redirect(ServerPlayer& p, ServerMessage::Request request, const RoomDirectory::Route& route);
    // The hand-over between threads and the frames held meanwhile (RoomHandOver.cpp).
    // Whether the route is a room of another thread of this process.
    bool onOtherThread(const RoomDirectory::Route& route) const;
    // Hands the player over to the thread, which handles the request frame again (or, with an
    // empty frame, joins room as a ticket allowed it).
    void moveAway(ServerPlayer& p, std::size_t thread, std::string request, std::string room = {}, bool random = false);
    void answered(std::uint64_t serial);
    void finishRejoin(ServerPlayer& p, const M::RejoinRoom& m);
    void roomChanged(VersionSpace& space, Room& room);
    void remoteLobbyChanged(const std::string& gameVersion, const std::vector<RoomListEntry>& changes);

    void enterRoom(ServerPlayer& p, Room& room);
    void exitRoom(ServerPlayer& p);
    // Inactive places, rejoins and the room's state on coming in (RoomRejoin.cpp).
    // The player's connection is gone or it left asking to stay: its place waits for a rejoin.
    void keepInactive(ServerPlayer& p);
    // The room's state for a player who just came in: joined-room, objects, streams.
    void sendRoomState(ServerPlayer& p, Room& room, const std::vector<M::StreamCount>* read);
    // Tells the others that the actor is gone for good; removes the room once nobody is left.
    void announceDeparture(VersionSpace& space, Room& room, std::int32_t actor);
    void expireSeats(Clock::time_point now);
    void refuse(ServerPlayer& p, const char* op, ReturnCode code, const std::string& message);
    void failRequest(ServerPlayer& p, ServerMessage::Request request, ReturnCode code, const std::string& message);
    bool takeRoomRequest(ServerPlayer& p, ServerMessage::Request request);
    // The guess budgets (RoomGuesses.cpp). takeGuess reserves one guess for an attempt or
    // says how long to wait; settleGuess keeps it (failed) or gives it back; chargeGuess
    // counts an answer that told of a room without a reservation (create, rejoin).
    bool takeGuess(ServerPlayer& p, Clock::time_point now, int& retrySeconds);
    void settleGuess(ServerPlayer& p, bool failed);
    void chargeGuess(ServerPlayer& p, Clock::time_point now);
    // Gives back a guess that was kept, for an answer that told only of the player's own room.
    void refundGuess(ServerPlayer& p);
    void giveBackGuessLocked(ServerPlayer& p, Clock::time_point now);
    // The private rooms of an address (RoomGuesses.cpp): takePrivateCreate lets a private
    // create through, counted as under way, or says how long to wait (0: until one closes);
    // endPrivateCreate ends the count under way (the room is made, counted as open, or refused).
    bool takePrivateCreate(ServerPlayer& p, Clock::time_point now, int& retrySeconds);
    void endPrivateCreate(ServerPlayer& p);
    // Private creates (RoomPrivateCodes.cpp). privateCreate checks the budgets and, for a
    // client of protocol 5 on, makes the room under a code it draws; true when the request has
    // been taken care of, false when the create goes on under the client's name.
    bool privateCreate(ServerPlayer& p, const M::CreateRoom& m);
    // Draws a free code (again, after another thread or node took the last one) and claims it.
    void createWithDrawnCode(ServerPlayer& p, const M::CreateRoom& m);
    void removeRoom(VersionSpace& space, Room& room);
    void tick();
    void flushLobby(VersionSpace& space);
    void expireHiddenRooms(Clock::time_point now);
    // Rooms with no game message for the idle time are closed (RoomIdle.cpp).
    void watchIdle(VersionSpace& space, Room& room);
    void noteGameMessage(ServerPlayer& p, const ClientMessage& message);
    void closeIdleRooms(Clock::time_point now);
    std::string who(const ServerPlayer& p) const;

    static SharedFrame frame(ServerMessage::Body body);

    const ServerConfig& m_config;
    const ServerLog& m_log;
    std::unordered_map<ServerPlayer*, std::unique_ptr<ServerPlayer>> m_players;
    std::unordered_map<std::string, std::unique_ptr<VersionSpace>> m_spaces;
    SharedLimits& m_limits;
    ServerMetrics& m_metrics;
    std::size_t m_thread;
    boost::asio::steady_timer m_tickTimer;
    Clock::time_point m_lastHousekeeping{};
    // Private rooms in creation order, to expire the ones nobody joined.
    struct HiddenRoom {
        std::string gameVersion;
        std::string name;
        Clock::time_point createdAt;
    };
    std::deque<HiddenRoom> m_hiddenRooms;
    // Every room by the time it may be idle, earliest first.
    struct IdleCheck {
        Clock::time_point due;
        std::string gameVersion;
        std::string name;
        Clock::time_point createdAt;
        bool operator>(const IdleCheck& other) const { return due > other.due; }
    };
    std::priority_queue<IdleCheck, std::vector<IdleCheck>, std::greater<IdleCheck>> m_idleChecks;
    // Inactive seats in the order their windows end (the window is the same for all).
    struct SeatDeadline {
        std::string gameVersion;
        std::string room;
        Clock::time_point roomCreatedAt;
        std::int32_t actor;
        Clock::time_point deadline;
    };
    std::deque<SeatDeadline> m_seatDeadlines;
    std::atomic<std::size_t> m_roomCount{0};    // this thread's rooms
    std::atomic<std::size_t> m_playerCount{0};  // this thread's players
    bool m_arrived = false;  // the frame being handled is a moved player's request, checked already
    RoomDirectory* m_directory = nullptr;
    std::unordered_map<std::uint64_t, ServerPlayer*> m_bySerial;
    std::uint64_t m_nextSerial = 1;
    std::mt19937 m_random;
    std::string_view m_frame;  // the frame being handled
};

// Defined here because the rooms' requests and the rejoin (RoomRejoin.cpp) both wait on the
// directory through it.
template <class F>
auto RoomHost::later(ServerPlayer& p, F f)
{
    p.waiting = true;
    return [this, serial = p.serial, f = std::move(f)](auto answer) mutable {
        ServerPlayer* player = bySerial(serial);
        if (!player) return;
        player->waiting = false;
        f(*player, std::move(answer));
        answered(serial);
    };
}
