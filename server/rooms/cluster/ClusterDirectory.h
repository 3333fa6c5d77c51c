#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include "server/rooms/ServerLog.h"
#include "server/rooms/cluster/RedisLink.h"
#include "server/rooms/cluster/RedisUrl.h"
#include "server/rooms/cluster/RoomDirectory.h"

// How a node takes part in the shared directory.
struct ClusterSettings {
    RedisUrl redis;
    std::string publicUrl;  // where clients reach this node
    std::string nodeId;     // unique among the nodes; random when empty
    std::string prefix = "tavo:";
    std::chrono::milliseconds heartbeat{1000};
    std::chrono::milliseconds nodeTtl{5000};        // a node that stops beating is gone after it
    std::chrono::milliseconds ticketTtl{10000};
    std::chrono::milliseconds searchSeatTtl{5000};  // how long a lone search's room is offered to the next search
    std::chrono::milliseconds publishInterval{50};  // room changes go out at most this late
    std::chrono::milliseconds lobbyPoll{1000};      // other nodes' lobby rooms are read this often
    std::size_t maxRemoteLobbyRooms = 10000;        // per game version
};

// The directory in Redis that several tavo-rooms nodes share. Each node keeps, under keys that
// name it and expire unless its heartbeat renews them:
//   PREFIX node:ID                hash: url, rooms, players
//   PREFIX rooms:ID:VERSION       hash: room name -> "open visible players max"
//   PREFIX joinable:ID:VERSION    set: rooms a random join may pick
// and the nodes share PREFIX nodes (sorted set: node id by the time its entries expire),
// PREFIX ticket:ID:TOKEN (a redirect's ticket for node ID, consumed once) and PREFIX
// seat:VERSION (the room of the last random search that found nobody, for the next search on
// any node). Lookups that must not race (a name claimed twice, a ticket for a room that just
// went, a seat handed to two searches) run as one script.
// A node's room changes are sent in batches; after Redis comes back they are all sent again.
class ClusterDirectory : public RoomDirectory {
public:
    ClusterDirectory(ClusterSettings settings, boost::asio::io_context& io, const ServerLog& log);
    ~ClusterDirectory() override;

    void start();
    // Takes this node out of the directory at once, then ends the link (the server is stopping).
    void stop();
    const std::string& nodeId() const { return m_settings.nodeId; }
    bool up() const { return m_up; }

    void roomChanged(const std::string& gameVersion, const RoomListEntry& entry, bool joinable) override;
    void claimName(const std::string& gameVersion, const std::string& name, std::function<void(Claim)> done) override;
    void findByName(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done) override;
    void findRandom(const std::string& gameVersion, int hops, std::function<void(Route)> done) override;
    void pairSearch(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done) override;
    void redeem(const std::string& ticket, std::function<void(std::optional<Ticket>)> done) override;
    void watchLobby(const std::string& gameVersion, bool watching) override;
    void setLobbySink(std::function<void(const std::string&, const std::vector<RoomListEntry>&)> sink) override
    {
        m_lobbySink = std::move(sink);
    }
    void reportLoad(std::size_t rooms, std::size_t players) override
    {
        m_rooms = rooms;
        m_players = players;
    }

private:
    struct Published {
        RoomListEntry entry;
        bool joinable = false;
    };
    using Command = RedisLink::Command;

    void linkChanged(bool up);
    void beat();
    void scheduleBeat();
    void scheduleFlush();
    void flush();
    void republish();
    void scheduleLobbyPoll();
    void pollLobby(const std::string& gameVersion);
    void replaceRemote(const std::string& gameVersion, std::map<std::string, RoomListEntry> rooms);
    std::string key(const std::string& kind, const std::string& gameVersion) const;
    Command heartbeatCommand() const;
    Route route(bool ok, const std::vector<RedisLink::Reply>& replies, const std::string& token) const;
    // Runs done(alive) later on the loop, unless this directory is gone by then.
    template <class F>
    RedisLink::Done guarded(F f);

    ClusterSettings m_settings;
    const ServerLog& m_log;
    boost::asio::io_context& m_io;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // before m_link: its callback holds it
    RedisLink m_link;
    boost::asio::steady_timer m_beatTimer;
    boost::asio::steady_timer m_flushTimer;
    boost::asio::steady_timer m_lobbyTimer;
    bool m_up = false;
    bool m_started = false;
    bool m_stopped = false;
    bool m_flushScheduled = false;
    bool m_beaten = false;  // a heartbeat got through: the first one has replaced any predecessor
    std::size_t m_rooms = 0;
    std::size_t m_players = 0;
    // What this node holds, by version then name: the truth the directory is made to match.
    std::unordered_map<std::string, std::unordered_map<std::string, Published>> m_published;
    std::unordered_map<std::string, std::unordered_set<std::string>> m_dirty;
    // Other nodes' listable rooms of the versions that have lobby members here.
    struct Watched {
        std::map<std::string, RoomListEntry> rooms;
        bool polling = false;
    };
    std::unordered_map<std::string, Watched> m_watched;
    std::function<void(const std::string&, const std::vector<RoomListEntry>&)> m_lobbySink;
};
