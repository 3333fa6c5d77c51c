#include "server/rooms/RoomThread.h"

#include "server/rooms/LoopTurn.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace {
// Each connection's idle check comes about eight times per idle time-out, spread over ticks of
// at most 20 ms.
std::chrono::milliseconds idleRound(const ServerConfig& config)
{
    return std::max<std::chrono::milliseconds>(config.idleTimeout / 8, std::chrono::milliseconds(20));
}
constexpr std::chrono::milliseconds kIdleTick{20};
// A busy loop lets the messages of this long gather between two looks at its sockets (below).
constexpr std::chrono::microseconds kGather{1000};
}  // namespace

RoomThread::RoomThread(std::size_t index, std::vector<std::unique_ptr<RoomThread>>& all, const ServerConfig& config,
                       const ServerLog& log, SharedLimits& limits)
    : m_index(index), m_all(all), m_config(config), m_limits(limits),
      // One thread runs this loop (posts from the other threads still take its lock).
      m_io(1),
      m_host(config, log, m_io, limits, m_metrics, index), m_idleTimer(m_io), m_stopTimer(m_io),
      m_sweep(idleRound(config), kIdleTick)
{
    // Keeps run() from returning while the loop has nothing to do; stopLoop() lets go of it.
    m_work.emplace(m_io.get_executor());
}

void RoomThread::start()
{
    m_rateSampleAt = std::chrono::steady_clock::now();
    m_host.start();
    sweepIdle();
}

// Each wake-up of the loop costs a wait for the sockets and a switch of threads, whatever it
// finds. While messages come close together (the last wake-up was less than two gathering
// times ago), the loop lets those of the next gathering time come in before it looks again,
// so that one wake-up serves many messages; at most kGather is added to a message's way
// through. A quiet loop answers the next message at once.
void RoomThread::run()
{
    auto lastWake = std::chrono::steady_clock::time_point{};
    while (m_io.run_one() > 0) {
        const auto woke = std::chrono::steady_clock::now();
        m_io.poll();
        ++loopTurn();
        if (m_io.stopped()) break;
        const bool busy = woke - lastWake < 2 * kGather;
        lastWake = woke;
        if (busy) std::this_thread::sleep_until(woke + kGather);
    }
}

void RoomThread::addSlot(std::uint64_t id, const std::shared_ptr<SessionBase>& session, SessionSlot slot)
{
    slot.sweepPlace = m_sweep.add(id, session);
    m_sessions.emplace(id, slot);
    // The map belongs to this thread, so its size is copied to an atomic that the metrics can read
    // from thread 0.
    m_connectionCount.store(m_sessions.size(), std::memory_order_relaxed);
}

void RoomThread::eraseSlot(std::unordered_map<std::uint64_t, SessionSlot>::iterator it)
{
    // Removal may move another entry into the freed place. That session's slot must learn its new
    // place, or its own removal would later hit the wrong entry.
    m_sweep.remove(it->second.sweepPlace, [this](std::uint64_t moved, std::size_t place) {
        const auto other = m_sessions.find(moved);
        if (other != m_sessions.end()) other->second.sweepPlace = place;
    });
    m_sessions.erase(it);
    m_connectionCount.store(m_sessions.size(), std::memory_order_relaxed);
}

void RoomThread::startSession(std::uint64_t id, const std::shared_ptr<SessionBase>& session, AddressEntry& address,
                              bool refusing)
{
    // The slot comes first, so the session's callbacks find its id as soon as it starts.
    addSlot(id, session, SessionSlot{session, &address, 0, true, refusing});
    session->start();
    // beginStop() has already gone through the table and missed this session, so it is told here.
    if (m_stopping) session->shutdown();
}

void RoomThread::sessionArrived(std::uint64_t id, const std::shared_ptr<SessionBase>& session, AddressEntry& address)
{
    // Only a welcomed player moves: it is past the handshake and was not refused.
    addSlot(id, session, SessionSlot{session, &address, 0, false, false});
}

// The connection lives on under another thread, so the shared counts stay as they are.
void RoomThread::sessionLeft(std::uint64_t id)
{
    const auto it = m_sessions.find(id);
    if (it != m_sessions.end()) eraseSlot(it);
}

void RoomThread::sessionGreeted(std::uint64_t id)
{
    auto it = m_sessions.find(id);
    // A refused session was never counted as handshaking, and a greeted one has been taken off
    // already; lowering the count again would make it wrong.
    if (it == m_sessions.end() || !it->second.handshaking || it->second.refusing) return;
    it->second.handshaking = false;
    std::lock_guard<std::mutex> lock(m_limits.mutex);
    --it->second.address->handshaking;
    --m_limits.handshaking;
}

// Undoes what onAccept() counted for this session, by the same split between refused and admitted.
// An id no longer in the table changes no count.
void RoomThread::sessionFinished(std::uint64_t id)
{
    auto it = m_sessions.find(id);
    if (it != m_sessions.end()) {
        const SessionSlot& slot = it->second;
        {
            std::lock_guard<std::mutex> lock(m_limits.mutex);
            if (slot.refusing) {
                --m_limits.refusing;
            } else {
                --slot.address->connections;
                if (slot.handshaking) {
                    --slot.address->handshaking;
                    --m_limits.handshaking;
                }
            }
            --m_limits.connections;
        }
        eraseSlot(it);
    }
    if (m_stopping && m_sessions.empty()) stopLoop();
}

void RoomThread::sweepIdle()
{
    m_idleTimer.expires_after(m_sweep.tickInterval());
    m_idleTimer.async_wait([this](boost::system::error_code ec) {
        // A tick already queued when the timer is cancelled arrives without an error, so
        // m_stopping is checked as well.
        if (ec || m_stopping) return;
        const auto now = std::chrono::steady_clock::now();
        sampleRates(now);
        m_sweep.tick(now);
        sweepIdle();
    });
}

void RoomThread::sampleRates(std::chrono::steady_clock::time_point now)
{
    if (now - m_rateSampleAt < std::chrono::seconds(1)) return;
    // Divides by the time really passed, as ticks rarely land on a full second: 510 messages in
    // 1.02 s give 500 per second.
    const double elapsed = std::chrono::duration<double>(now - m_rateSampleAt).count();
    const std::uint64_t in = m_metrics.messagesIn.load(std::memory_order_relaxed);
    const std::uint64_t out = m_metrics.messagesOut.load(std::memory_order_relaxed);
    m_metrics.messagesInPerSecond = static_cast<double>(in - m_rateSampleIn) / elapsed;
    m_metrics.messagesOutPerSecond = static_cast<double>(out - m_rateSampleOut) / elapsed;
    m_rateSampleIn = in;
    m_rateSampleOut = out;
    m_rateSampleAt = now;
}

void RoomThread::stopLoop()
{
    m_stopTimer.cancel();
    m_work.reset();
    // Handlers still queued do not run here; the RoomServer destructor polls them out.
    m_io.stop();
}

void RoomThread::beginStop()
{
    if (m_stopping) return;
    m_stopping = true;
    m_idleTimer.cancel();
    m_host.stop();
    // Closing a session can lead to sessionFinished(), which erases from m_sessions, so the loop
    // goes over a copy. The shared_ptrs keep the sessions alive meanwhile, since slots hold weak
    // ones.
    std::vector<std::shared_ptr<SessionBase>> live;
    for (auto& [id, slot] : m_sessions)
        if (auto s = slot.session.lock()) live.push_back(std::move(s));
    for (auto& s : live) s->shutdown();
    if (m_sessions.empty()) return stopLoop();
    // Sessions still here after the grace are dropped, so a client that does not answer cannot
    // hold up the stop.
    m_stopTimer.expires_after(m_config.shutdownGrace);
    m_stopTimer.async_wait([this](boost::system::error_code e) {
        if (e) return;
        std::vector<std::shared_ptr<SessionBase>> left;
        for (auto& [id, slot] : m_sessions)
            if (auto s = slot.session.lock()) left.push_back(std::move(s));
        for (auto& s : left) s->drop();
        stopLoop();
    });
}
