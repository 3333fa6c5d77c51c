#pragma once
#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "server/rooms/SharedDirectory.h"
#include "server/rooms/cluster/RoomDirectory.h"

// One server thread's view of where rooms are, when the process runs several threads: first
// the rooms of the other threads (SharedDirectory, answered "Here" with the thread that holds
// the room), then, with --redis, the rooms of other nodes (the ClusterDirectory, which lives
// on thread 0; its answers come back to the asking thread). Every answer runs on this thread.
class ThreadDirectory : public RoomDirectory {
public:
    // cluster and clusterIo: the directory in Redis and thread 0's loop, or nullptr.
    ThreadDirectory(std::size_t thread, boost::asio::io_context& io, SharedDirectory& shared, RoomDirectory* cluster,
                    boost::asio::io_context* clusterIo);

    void roomChanged(const std::string& gameVersion, const RoomListEntry& entry, bool joinable) override;
    void roomOwner(const std::string& gameVersion, const std::string& name, const std::string& owner) override
    {
        m_shared.setOwner(m_thread, gameVersion, name, owner);
    }
    void claimName(const std::string& gameVersion, const std::string& name, std::function<void(Claim)> done) override;
    void findByName(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done) override;
    void findRandom(const std::string& gameVersion, int hops, std::function<void(Route)> done) override;
    void pairSearch(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done) override;
    void redeem(const std::string& ticket, std::function<void(std::optional<Ticket>)> done) override;
    void watchLobby(const std::string& gameVersion, bool watching) override;
    void setLobbySink(std::function<void(const std::string&, const std::vector<RoomListEntry>&)> sink) override
    {
        m_sink = std::move(sink);
    }
    void reportLoad(std::size_t rooms, std::size_t players) override;

    // Called by the shared directory from any thread: lobby changes for this thread's lobby.
    void post(const std::string& gameVersion, std::vector<RoomListEntry> changes, std::uint64_t generation);
    // Called by the shared directory from any thread: f runs on this thread after what is
    // queued there now.
    void queue(std::function<void()> f);

private:
    // Runs f on thread 0 (the directory in Redis), then the answer's handler back here.
    template <class Answer, class Call>
    void viaCluster(Call call, std::function<void(Answer)> done);
    void deliver(const std::string& gameVersion, const std::vector<RoomListEntry>& changes);
    void whenMade(const std::string& gameVersion, const std::string& name, std::function<void()> then);
    void pairAcrossNodes(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done,
                         int tries = 0);
    Route here(const std::string& gameVersion, const std::string& name) const;

    std::size_t m_thread;
    boost::asio::io_context& m_io;
    SharedDirectory& m_shared;
    RoomDirectory* m_cluster;
    boost::asio::io_context* m_clusterIo;
    std::function<void(const std::string&, const std::vector<RoomListEntry>&)> m_sink;
    std::unordered_map<std::string, std::uint64_t> m_generations;  // version: its lobby subscription, 0: none
    // Names of other threads' and nodes' rooms this thread's lobby was told are listed, by version.
    std::unordered_map<std::string, std::unordered_set<std::string>> m_delivered;
};
