/*
 * Tracks which thread holds a room name within a game version, and answers claims, lookups, random
 * picks and lobby subscriptions from those tables. A name usually enters as a placeholder without
 * players, and roomChanged then fills, updates or erases it. The public methods take m_mutex
 * themselves, while version, setJoinable and postToWatchers expect it held, because the mutex is
 * not recursive. Lobby news leaves through ThreadDirectory::post, which only queues it on the
 * receiving thread's loop, so it is never handled under the lock.
 */
#include "server/rooms/SharedDirectory.h"

#include "server/rooms/ThreadDirectory.h"

void SharedDirectory::attach(std::size_t thread, ThreadDirectory& directory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.at(thread) = &directory;
    // One load per thread, so that reportLoad can index by thread.
    m_loads.resize(m_threads.size());
}

// Creates the version on first use, with one watching slot per thread, all 0. Pure lookups search
// m_versions themselves, so asking for an unknown version adds nothing.
SharedDirectory::Version& SharedDirectory::version(const std::string& gameVersion)
{
    Version& v = m_versions[gameVersion];
    if (v.watching.empty()) v.watching.assign(m_threads.size(), 0);
    return v;
}

bool SharedDirectory::claim(std::size_t thread, const std::string& gameVersion, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Version& v = version(gameVersion);
    Entry e;
    e.thread = thread;
    e.entry = RoomListEntry{name, false, false, 0, 1, false};
    // try_emplace leaves an existing entry untouched, so a second claim fails even for the thread
    // that already holds the name. Until roomChanged replaces the placeholder, holder reports the
    // name and find does not.
    return v.rooms.try_emplace(name, std::move(e)).second;
}

void SharedDirectory::postTo(std::size_t thread, std::function<void()> f)
{
    ThreadDirectory* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        target = m_threads.at(thread);
    }
    // Queued after the lock is released; the mutex is needed only to read the pointer.
    target->queue(std::move(f));
}

void SharedDirectory::setOwner(std::size_t thread, const std::string& gameVersion, const std::string& name,
                               const std::string& owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Version& v = version(gameVersion);
    auto it = v.rooms.find(name);
    if (it == v.rooms.end()) {
        Entry e;
        e.thread = thread;
        e.entry = RoomListEntry{name, false, false, 0, 1, false};
        it = v.rooms.emplace(name, std::move(e)).first;
    }
    // The owner is fixed while the room is joinable: setJoinable looks up v.owners by e.owner when
    // it takes the room out, and a changed owner would miss the list that holds it.
    if (it->second.thread == thread && it->second.joinableSlot == kNotJoinable) it->second.owner = owner;
}

// Keeps three things in step: the entry's slot, its owner's joinable list and ownerKeys. Removal
// moves the last element into the gap, so it costs the same for any list length: taking A out of
// {A, B, C} moves C to slot 0, updates C's entry and leaves {C, B}.
void SharedDirectory::setJoinable(Version& v, Entry& e, const std::string& name, bool joinable)
{
    if (joinable == (e.joinableSlot != kNotJoinable)) return;
    if (joinable) {
        auto [it, fresh] = v.owners.try_emplace(e.owner);
        if (fresh) {
            it->second.slot = v.ownerKeys.size();
            v.ownerKeys.push_back(e.owner);
        }
        e.joinableSlot = it->second.joinable.size();
        it->second.joinable.push_back(name);
        return;
    }
    const auto owner = v.owners.find(e.owner);
    const std::size_t slot = e.joinableSlot;
    e.joinableSlot = kNotJoinable;
    std::vector<std::string>& rooms = owner->second.joinable;
    // The last room needs no move; moving it onto itself could empty the string, and its slot
    // would be set again.
    if (slot + 1 != rooms.size()) {
        rooms[slot] = std::move(rooms.back());
        v.rooms.at(rooms[slot]).joinableSlot = slot;
    }
    rooms.pop_back();
    if (!rooms.empty()) return;
    // An owner without joinable rooms leaves both tables, so pickJoinable never draws from an
    // empty list.
    const std::size_t ownerSlot = owner->second.slot;
    if (ownerSlot + 1 != v.ownerKeys.size()) {
        v.ownerKeys[ownerSlot] = std::move(v.ownerKeys.back());
        v.owners.at(v.ownerKeys[ownerSlot]).slot = ownerSlot;
    }
    v.ownerKeys.pop_back();
    v.owners.erase(owner);
}

void SharedDirectory::roomChanged(std::size_t thread, const std::string& gameVersion, const RoomListEntry& entry,
                                  bool joinable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Version& v = version(gameVersion);
    auto it = v.rooms.find(entry.name);
    if (it != v.rooms.end() && it->second.thread != thread) return;  // another thread's room of that name
    if (entry.removed) {
        if (it == v.rooms.end()) return;
        const bool wasVisible = it->second.entry.visible;
        // Before the erase, since the owner's list would otherwise keep a name that pickJoinable
        // can no longer find in rooms.
        setJoinable(v, it->second, entry.name, false);
        v.rooms.erase(it);
        if (wasVisible) postToWatchers(v, gameVersion, thread, {entry});
        return;
    }
    if (it == v.rooms.end()) {
        Entry e;
        e.thread = thread;
        it = v.rooms.emplace(entry.name, std::move(e)).first;
    }
    // Replaces only the listed data; thread, owner and joinableSlot stay, and setJoinable relies
    // on the old slot.
    it->second.entry = entry;
    setJoinable(v, it->second, entry.name, joinable);
    if (entry.visible) postToWatchers(v, gameVersion, thread, {entry});
}

std::optional<std::size_t> SharedDirectory::find(const std::string& gameVersion, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto v = m_versions.find(gameVersion);
    if (v == m_versions.end()) return std::nullopt;
    const auto it = v->second.rooms.find(name);
    // A claimed name whose room is not made yet has maxPlayers 1 and no player: not a room yet.
    if (it == v->second.rooms.end() || it->second.entry.playerCount == 0) return std::nullopt;
    return it->second.thread;
}

std::optional<std::size_t> SharedDirectory::holder(const std::string& gameVersion, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto v = m_versions.find(gameVersion);
    if (v == m_versions.end()) return std::nullopt;
    const auto it = v->second.rooms.find(name);
    if (it == v->second.rooms.end()) return std::nullopt;
    return it->second.thread;
}

// With nine joinable rooms from one address and one from another, each address is drawn half the
// time, so each of the nine has a chance of 1 in 18. The mutex also guards m_random.
std::optional<std::pair<std::size_t, std::string>> SharedDirectory::pickJoinable(const std::string& gameVersion)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto v = m_versions.find(gameVersion);
    if (v == m_versions.end() || v->second.ownerKeys.empty()) return std::nullopt;
    const std::vector<std::string>& keys = v->second.ownerKeys;
    const std::string& owner = keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(m_random)];
    const std::vector<std::string>& rooms = v->second.owners.at(owner).joinable;
    const std::string& name = rooms[std::uniform_int_distribution<std::size_t>(0, rooms.size() - 1)(m_random)];
    return std::make_pair(v->second.rooms.at(name).thread, name);
}

SharedDirectory::Pairing SharedDirectory::pairSearch(std::size_t thread, const std::string& gameVersion,
                                                     const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Version& v = version(gameVersion);
    Pairing answer;
    if (!v.searchSeat.empty() && v.searchSeat != name) {
        const auto seat = v.rooms.find(v.searchSeat);
        // Still there and not full: made and waiting (joinable), or claimed and about to be
        // made (its entry a placeholder of no players).
        const bool open = seat != v.rooms.end() &&
                          (seat->second.joinableSlot != kNotJoinable || seat->second.entry.playerCount == 0);
        if (open) {
            answer.kind = Pairing::Kind::JoinThat;
            answer.thread = seat->second.thread;
            answer.room = v.searchSeat;
            // A seat is handed out once: the first search makes room A, the second is sent to A,
            // and the third makes a room of its own.
            v.searchSeat.clear();
            return answer;
        }
    }
    Entry e;
    e.thread = thread;
    e.entry = RoomListEntry{name, false, false, 0, 1, false};
    if (!v.rooms.try_emplace(name, std::move(e)).second) {
        answer.kind = Pairing::Kind::NameTaken;
        return answer;
    }
    v.searchSeat = name;
    answer.kind = Pairing::Kind::MakeYours;
    return answer;
}

std::vector<RoomListEntry> SharedDirectory::watch(std::size_t thread, const std::string& gameVersion, bool watching,
                                                  std::uint64_t& generation, bool& anyone)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Version& v = version(gameVersion);
    std::vector<RoomListEntry> listed;
    if (watching) {
        // The generation and the list are taken under one lock, so a later change is posted with
        // this generation and none falls between. Numbers start at 1, leaving 0 for not watching.
        generation = m_nextGeneration++;
        v.watching[thread] = generation;
        for (const auto& [name, e] : v.rooms)
            if (e.thread != thread && e.entry.listable()) listed.push_back(e.entry);
        for (const auto& [name, entry] : v.otherNodes) listed.push_back(entry);
    } else {
        v.watching[thread] = 0;
    }
    anyone = false;
    for (std::uint64_t g : v.watching) anyone = anyone || g != 0;
    return listed;
}

void SharedDirectory::otherNodesChanged(const std::string& gameVersion, const std::vector<RoomListEntry>& changes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Version& v = version(gameVersion);
    for (const RoomListEntry& entry : changes) {
        if (entry.listable())
            v.otherNodes[entry.name] = entry;
        else
            v.otherNodes.erase(entry.name);
    }
    // kOtherNode equals no thread index, so no watching thread is skipped.
    postToWatchers(v, gameVersion, kOtherNode, changes);
}

void SharedDirectory::postToWatchers(Version& v, const std::string& gameVersion, std::size_t except,
                                     const std::vector<RoomListEntry>& changes)
{
    // The generation goes along so that ThreadDirectory::post can discard changes queued for a
    // subscription that has since ended.
    for (std::size_t t = 0; t < v.watching.size(); ++t)
        if (t != except && v.watching[t] != 0 && m_threads[t]) m_threads[t]->post(gameVersion, changes, v.watching[t]);
}

std::pair<std::size_t, std::size_t> SharedDirectory::reportLoad(std::size_t thread, std::size_t rooms,
                                                                std::size_t players)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the thread's previous report rather than adding to it. The sum uses the other
    // threads' latest reports, 0 before their first: {2, 10} and {3, 7} give {5, 17}.
    m_loads.at(thread) = {rooms, players};
    std::pair<std::size_t, std::size_t> sum{0, 0};
    for (const auto& [r, p] : m_loads) {
        sum.first += r;
        sum.second += p;
    }
    return sum;
}
