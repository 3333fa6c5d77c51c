// A player handed from one server thread to another, whose room lives there, and the frames
// a player sent while one of its requests waited for the directory's answer.
#include "server/rooms/RoomHost.h"

#include <utility>

// The ServerPlayer object itself travels, with its budgets and held frames, so p must not be used
// once this returns.
void RoomHost::moveAway(ServerPlayer& p, std::size_t thread, std::string request, std::string room, bool random)
{
    if (m_log.enabled(ServerLog::Level::Debug))
        m_log.debug(who(p) + ": its room is on thread " + std::to_string(thread) + ", moving there");
    PlayerTransfer transfer;
    transfer.gameVersion = p.space->gameVersion();
    transfer.request = std::move(request);
    transfer.room = std::move(room);
    transfer.random = random;
    p.space->removeFromLobby(p);
    if (--p.space->playerCount == 0 && p.space->roomCount() == 0) {
        if (m_directory) m_directory->watchLobby(p.space->gameVersion(), false);
        m_spaces.erase(p.space->gameVersion());
    }
    p.space = nullptr;
    // Left true, this would make resume on the new thread skip the held frames.
    p.waiting = false;
    Peer& peer = *p.peer;
    m_bySerial.erase(p.serial);
    auto node = m_players.extract(&p);
    m_playerCount.store(m_players.size(), std::memory_order_relaxed);
    transfer.player = std::move(node.mapped());
    peer.moveTo(thread, std::move(transfer));
}

ServerPlayer& RoomHost::adopt(Peer& peer, PlayerTransfer transfer)
{
    std::unique_ptr<ServerPlayer> player = std::move(transfer.player);
    player->peer = &peer;
    player->serial = m_nextSerial++;
    auto& space = m_spaces[transfer.gameVersion];
    if (!space) space = std::make_unique<VersionSpace>(transfer.gameVersion);
    player->space = space.get();
    ++space->playerCount;
    ServerPlayer& p = *player;
    m_bySerial.emplace(p.serial, &p);
    m_players.emplace(&p, std::move(player));
    m_playerCount.store(m_players.size(), std::memory_order_relaxed);
    const std::uint64_t serial = p.serial;
    if (!transfer.request.empty()) {
        // While set, the create and join handlers take no second room-request token; it is cleared
        // before resume, so held frames pay as usual.
        m_arrived = true;
        process(p, transfer.request);
        m_arrived = false;
    } else if (transfer.random) {
        Room* room = p.space->findRoom(transfer.room);
        if (room && room->joinable()) enterRoom(p, *room);
        else finishJoinRandom(p, {});
    } else {
        // With true, a room that has gone gives a pending guess back; another address's full
        // private room still counts as a failure.
        finishJoinByName(p, transfer.room, true);
    }
    resume(serial);
    return p;
}

// The frames that came while the player waited, then its connection reads again.
void RoomHost::answered(std::uint64_t serial)
{
    resume(serial);
    ServerPlayer* p = bySerial(serial);
    // A held frame may have started another wait; reading then stays paused until that answer.
    if (p && !p->waiting) p->peer->resumeReading();
}

bool RoomHost::onOtherThread(const RoomDirectory::Route& route) const
{
    return route.kind == RoomDirectory::Route::Kind::Here && !route.room.empty() && route.thread != m_thread;
}

void RoomHost::resume(std::uint64_t serial)
{
    // The player is looked up again each round: a frame may set it waiting, and a serial no longer
    // here ends the loop.
    for (ServerPlayer* p = bySerial(serial); p && !p->waiting && !p->held.empty(); p = bySerial(serial)) {
        // process keeps a view of these bytes in m_frame, so they need an owner outside the queue.
        const std::string frame = std::move(p->held.front());
        p->held.pop_front();
        process(*p, frame);
    }
}
