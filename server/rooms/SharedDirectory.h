#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "protocol/RoomListEntry.h"

class ThreadDirectory;

// The rooms of every thread of this process, so that a player on one thread finds a room on
// another: by name, at random and in the lobby's list. Names are claimed here before a room is
// made, so they stay unique across the threads. With --redis it also keeps the listable rooms
// of the other nodes, for the lobbies of every thread.
//
// Only room changes and lookups come here (joins, leaves, lobby subscriptions), never a
// room's messages, so one mutex guards it all. Lobby changes for a thread are posted to it
// while the mutex is held, so each thread gets them in the order they happened.
class SharedDirectory {
public:
    static constexpr std::size_t kOtherNode = static_cast<std::size_t>(-1);

    explicit SharedDirectory(std::size_t threads) : m_threads(threads, nullptr), m_random(std::random_device{}()) {}

    // Called once per thread before any room exists.
    void attach(std::size_t thread, ThreadDirectory& directory);

    // Reserves a name for a room the thread is about to make; false when any thread holds it.
    bool claim(std::size_t thread, const std::string& gameVersion, const std::string& name);
    // A room of the thread was made or changed (entry.removed: it is gone, or its claim ended).
    void roomChanged(std::size_t thread, const std::string& gameVersion, const RoomListEntry& entry, bool joinable);
    // The thread that holds the room, if any thread does.
    std::optional<std::size_t> find(const std::string& gameVersion, const std::string& name);
    // The same, also while the room is only claimed and about to be made.
    std::optional<std::size_t> holder(const std::string& gameVersion, const std::string& name);
    // Runs f on the thread's loop, after what is queued there now.
    void postTo(std::size_t thread, std::function<void()> f);
    // The address that made the thread's room (before its first change).
    void setOwner(std::size_t thread, const std::string& gameVersion, const std::string& name, const std::string& owner);
    // A joinable room of any thread: first an address among those whose rooms wait for
    // players, then one of its rooms, so that many rooms from one address catch no more players
    // than one room of another. Its thread and name.
    std::optional<std::pair<std::size_t, std::string>> pickJoinable(const std::string& gameVersion);
    // The answer to a random search about to make a room (RoomDirectory::pairSearch).
    struct Pairing {
        enum class Kind { JoinThat, MakeYours, NameTaken };
        Kind kind = Kind::MakeYours;
        std::size_t thread = 0;
        std::string room;
    };
    // Under the one lock, so that two searches of the same moment on two threads meet: the
    // room of the search before, if it is still there and has space, or else name is claimed
    // for the thread and becomes the room the next search is sent to.
    Pairing pairSearch(std::size_t thread, const std::string& gameVersion, const std::string& name);
    // The thread starts or stops following the lobby of a version. On a start, the listable
    // rooms of the other threads (and nodes) are returned at once; later changes are posted to
    // it with the returned generation. Whether any thread follows the version now is in anyone.
    std::vector<RoomListEntry> watch(std::size_t thread, const std::string& gameVersion, bool watching,
                                     std::uint64_t& generation, bool& anyone);
    // Changes of other nodes' listable rooms (from the directory in Redis).
    void otherNodesChanged(const std::string& gameVersion, const std::vector<RoomListEntry>& changes);
    // Each thread's load; the sum over the threads.
    std::pair<std::size_t, std::size_t> reportLoad(std::size_t thread, std::size_t rooms, std::size_t players);

private:
    struct Entry {
        std::size_t thread = 0;
        RoomListEntry entry;
        std::string owner;  // the address that made it
        std::size_t joinableSlot = kNotJoinable;  // its place among its owner's joinable rooms
    };
    struct Owner {
        std::vector<std::string> joinable;  // names of its joinable rooms; each entry knows its slot
        std::size_t slot = 0;               // its place in Version::owners
    };
    struct Version {
        std::unordered_map<std::string, Entry> rooms;
        std::unordered_map<std::string, Owner> owners;  // addresses with joinable rooms
        std::vector<std::string> ownerKeys;
        std::unordered_map<std::string, RoomListEntry> otherNodes;  // listable rooms of other nodes
        std::vector<std::uint64_t> watching;  // per thread: its generation, 0 when not watching
        std::string searchSeat;  // the room of the last search that found nobody, or empty
    };
    static constexpr std::size_t kNotJoinable = static_cast<std::size_t>(-1);

    Version& version(const std::string& gameVersion);
    void setJoinable(Version& v, Entry& e, const std::string& name, bool joinable);
    void postToWatchers(Version& v, const std::string& gameVersion, std::size_t except,
                        const std::vector<RoomListEntry>& changes);

    std::mutex m_mutex;
    std::vector<ThreadDirectory*> m_threads;
    std::unordered_map<std::string, Version> m_versions;
    std::vector<std::pair<std::size_t, std::size_t>> m_loads;
    std::uint64_t m_nextGeneration = 1;
    std::mt19937 m_random;
};
