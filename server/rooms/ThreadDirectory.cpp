#include "server/rooms/ThreadDirectory.h"

#include <boost/asio/post.hpp>
#include <chrono>
#include <memory>

ThreadDirectory::ThreadDirectory(std::size_t thread, boost::asio::io_context& io, SharedDirectory& shared,
                                 RoomDirectory* cluster, boost::asio::io_context* clusterIo)
    : m_thread(thread), m_io(io), m_shared(shared), m_cluster(cluster), m_clusterIo(clusterIo)
{
    // The shared directory keeps this pointer and posts through it, so the object must stay at its
    // address while other threads can still report changes.
    m_shared.attach(thread, *this);
}

// Callers check m_cluster first, as it is dereferenced here. The handlers capture this, so the
// object must outlive any request still under way.
template <class Answer, class Call>
void ThreadDirectory::viaCluster(Call call, std::function<void(Answer)> done)
{
    boost::asio::post(*m_clusterIo, [this, call = std::move(call), done = std::move(done)]() mutable {
        // The answer moves done onward, so the cluster directory may answer a call no more than
        // once.
        call(*m_cluster, [this, done = std::move(done)](Answer answer) mutable {
            boost::asio::post(m_io, [done = std::move(done), answer = std::move(answer)]() mutable {
                done(std::move(answer));
            });
        });
    });
}

void ThreadDirectory::roomChanged(const std::string& gameVersion, const RoomListEntry& entry, bool joinable)
{
    // The local table is updated before the call returns, so other threads find the change without
    // waiting for the cluster. The posted copy owns its values because it runs later.
    m_shared.roomChanged(m_thread, gameVersion, entry, joinable);
    if (m_cluster)
        boost::asio::post(*m_clusterIo, [cluster = m_cluster, gameVersion, entry, joinable] {
            cluster->roomChanged(gameVersion, entry, joinable);
        });
}

void ThreadDirectory::claimName(const std::string& gameVersion, const std::string& name, std::function<void(Claim)> done)
{
    // A name held in this process is refused without asking the cluster.
    if (!m_shared.claim(m_thread, gameVersion, name)) {
        boost::asio::post(m_io, [done = std::move(done)] { done(Claim::Taken); });
        return;
    }
    if (!m_cluster) {
        boost::asio::post(m_io, [done = std::move(done)] { done(Claim::Free); });
        return;
    }
    // Free on every thread; the other nodes decide. Without Redis the room is made anyway,
    // and this process still holds the name.
    viaCluster<Claim>([gameVersion, name](RoomDirectory& c, auto answer) { c.claimName(gameVersion, name, answer); },
                      [this, gameVersion, name, done = std::move(done)](Claim claim) {
                          // Gives back the local claim made above; otherwise the name would stay
                          // blocked on every thread though no room was made. This happens before
                          // done, so the handler already finds it released.
                          if (claim == Claim::Taken)
                              m_shared.roomChanged(m_thread, gameVersion, RoomListEntry{name, false, false, 0, 1, true},
                                                   false);
                          done(claim == Claim::Taken ? Claim::Taken : Claim::Free);
                      });
}

RoomDirectory::Route ThreadDirectory::here(const std::string& gameVersion, const std::string& name) const
{
    Route route;
    if (const auto thread = m_shared.find(gameVersion, name)) {
        route.kind = Route::Kind::Here;
        route.thread = *thread;
        route.room = name;
    }
    return route;
}

void ThreadDirectory::findByName(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done)
{
    Route route = here(gameVersion, name);
    // Only a miss in this process costs a round trip to the cluster.
    if (route.kind == Route::Kind::Here || !m_cluster) {
        boost::asio::post(m_io, [done = std::move(done), route = std::move(route)] { done(route); });
        return;
    }
    viaCluster<Route>([gameVersion, name](RoomDirectory& c, auto answer) { c.findByName(gameVersion, name, answer); },
                      [this, gameVersion, name, done = std::move(done)](Route r) {
                          // "Here" from Redis: a room of this process, made meanwhile on some thread.
                          if (r.kind == Route::Kind::Here) r = here(gameVersion, name);
                          done(std::move(r));
                      });
}

void ThreadDirectory::findRandom(const std::string& gameVersion, int hops, std::function<void(Route)> done)
{
    Route route;
    // Joinable rooms of this process win over those of other nodes, which are asked only when
    // there are none here.
    if (const auto pick = m_shared.pickJoinable(gameVersion)) {
        route.kind = Route::Kind::Here;
        route.thread = pick->first;
        route.room = pick->second;
    }
    if (route.kind == Route::Kind::Here || !m_cluster) {
        boost::asio::post(m_io, [done = std::move(done), route = std::move(route)] { done(route); });
        return;
    }
    viaCluster<Route>([gameVersion, hops](RoomDirectory& c, auto answer) { c.findRandom(gameVersion, hops, answer); },
                      [done = std::move(done)](Route r) {
                          if (r.kind == Route::Kind::Here) r.kind = Route::Kind::Nowhere;  // this process has none
                          done(std::move(r));
                      });
}

void ThreadDirectory::pairSearch(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done)
{
    if (m_cluster) return pairAcrossNodes(gameVersion, name, std::move(done));
    Route route;
    const SharedDirectory::Pairing pairing = m_shared.pairSearch(m_thread, gameVersion, name);
    if (pairing.kind == SharedDirectory::Pairing::Kind::JoinThat) {
        route.kind = Route::Kind::Here;
        route.thread = pairing.thread;
        route.room = pairing.room;
    } else {
        route.kind = pairing.kind == SharedDirectory::Pairing::Kind::MakeYours ? Route::Kind::Nowhere
                                                                             : Route::Kind::Unavailable;
    }
    boost::asio::post(m_io, [done = std::move(done), route = std::move(route)] { done(route); });
}

// With other nodes the one seat is in Redis, for the searches of every thread of every node.
// The name is held on every thread of this process first, as for a claim, and let go again
// unless the search is to make its room.
void ThreadDirectory::pairAcrossNodes(const std::string& gameVersion, const std::string& name,
                                      std::function<void(Route)> done, int tries)
{
    if (!m_shared.claim(m_thread, gameVersion, name)) {
        boost::asio::post(m_io, [done = std::move(done)] { done(Route{Route::Kind::Unavailable, {}, {}}); });
        return;
    }
    viaCluster<Route>([gameVersion, name](RoomDirectory& c, auto answer) { c.pairSearch(gameVersion, name, answer); },
                      [this, gameVersion, name, done = std::move(done), tries](Route r) mutable {
                          if (r.kind == Route::Kind::Nowhere) return done(std::move(r));  // the name stays held
                          m_shared.roomChanged(m_thread, gameVersion, RoomListEntry{name, false, false, 0, 1, true}, false);
                          if (r.kind == Route::Kind::Here) {
                              // The seat is a room of this process, made or about to be: the
                              // thread that holds it, where the search waits for it if need be.
                              if (const auto thread = m_shared.holder(gameVersion, r.room)) {
                                  r.thread = *thread;
                                  const std::string room = r.room;
                                  return whenMade(gameVersion, room, [done = std::move(done), r = std::move(r)]() mutable {
                                      done(std::move(r));
                                  });
                              }
                              // A room of this process that has gone, its removal not yet in Redis.
                              // The seat was handed all the same: the script again, which now
                              // makes this search's room the seat (or hands it another).
                              constexpr int kTries = 3;
                              if (tries + 1 < kTries) return pairAcrossNodes(gameVersion, name, std::move(done), tries + 1);
                              r = Route{Route::Kind::Unavailable, {}, {}};
                          }
                          done(std::move(r));
                      });
}

void ThreadDirectory::redeem(const std::string& ticket, std::function<void(std::optional<Ticket>)> done)
{
    if (!m_cluster) {
        boost::asio::post(m_io, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    viaCluster<std::optional<Ticket>>([ticket](RoomDirectory& c, auto answer) { c.redeem(ticket, answer); },
                                      [this, done = std::move(done)](std::optional<Ticket> t) mutable {
                                          if (!t) return done(std::move(t));
                                          const std::string version = t->gameVersion, room = t->room;
                                          whenMade(version, room, [done = std::move(done), t = std::move(t)]() mutable {
                                              done(std::move(t));
                                          });
                                      });
}

// A ticket, or a search's seat, may name a room that a thread here has claimed and is about to
// make: the directory's answer to its maker went to that thread's queue before the answer
// that brought this request here. So once that thread has handled what it has queued now,
// the room is made (or its making failed), however slow the thread: then, back on this
// thread, then runs. Other names run then at once.
void ThreadDirectory::whenMade(const std::string& gameVersion, const std::string& name, std::function<void()> then)
{
    const auto holder = m_shared.holder(gameVersion, name);
    if (!holder || m_shared.find(gameVersion, name)) return then();
    m_shared.postTo(*holder, [this, then = std::move(then)]() mutable { boost::asio::post(m_io, std::move(then)); });
}

void ThreadDirectory::queue(std::function<void()> f)
{
    boost::asio::post(m_io, std::move(f));
}

void ThreadDirectory::watchLobby(const std::string& gameVersion, bool watching)
{
    std::uint64_t& generation = m_generations[gameVersion];
    // Nonzero means subscribed, so repeating the current state does nothing and keeps the running
    // generation.
    if ((generation != 0) == watching) return;
    bool anyone = false;
    std::uint64_t fresh = 0;
    std::vector<RoomListEntry> listed = m_shared.watch(m_thread, gameVersion, watching, fresh, anyone);
    generation = watching ? fresh : 0;
    if (watching) {
        // What the lobby was told before it stopped following may be stale now: rooms gone
        // meanwhile are reported gone, the others as they are.
        std::unordered_set<std::string>& delivered = m_delivered[gameVersion];
        std::unordered_set<std::string> now;
        for (const RoomListEntry& e : listed) now.insert(e.name);
        // If the lobby was told of A and B and the new list holds B and C, A is appended as
        // removed. The sink then gets B, C and the end of A. The loop must finish before deliver,
        // which changes the set it walks.
        for (const std::string& name : delivered)
            if (!now.count(name)) listed.push_back(RoomListEntry{name, false, false, 0, 0, true});
        deliver(gameVersion, listed);
    }
    // The cluster hears whether any thread still follows this version, so one thread leaving
    // doesn't end the feed for the others.
    if (m_cluster)
        boost::asio::post(*m_clusterIo, [cluster = m_cluster, gameVersion, anyone] { cluster->watchLobby(gameVersion, anyone); });
}

void ThreadDirectory::post(const std::string& gameVersion, std::vector<RoomListEntry> changes, std::uint64_t generation)
{
    // Called from other threads with the shared mutex held, so it only queues. The maps are read
    // in the handler, on this thread, and need no lock.
    boost::asio::post(m_io, [this, gameVersion, changes = std::move(changes), generation] {
        const auto it = m_generations.find(gameVersion);
        // Changes of an earlier subscription are older than what its successor started from.
        if (it == m_generations.end() || it->second != generation) return;
        deliver(gameVersion, changes);
    });
}

void ThreadDirectory::deliver(const std::string& gameVersion, const std::vector<RoomListEntry>& changes)
{
    std::unordered_set<std::string>& delivered = m_delivered[gameVersion];
    for (const RoomListEntry& e : changes) {
        // Recorded even without a sink, and kept after a subscription ends, since the next
        // watchLobby compares against it.
        if (e.listable())
            delivered.insert(e.name);
        else
            delivered.erase(e.name);
    }
    if (m_sink && !changes.empty()) m_sink(gameVersion, changes);
}

void ThreadDirectory::reportLoad(std::size_t rooms, std::size_t players)
{
    const auto [allRooms, allPlayers] = m_shared.reportLoad(m_thread, rooms, players);
    // Each thread updates its share of the sum, but only thread 0 passes it on. The cluster
    // directory lives on that thread, so it is called directly.
    if (m_cluster && m_thread == 0) m_cluster->reportLoad(allRooms, allPlayers);
}
