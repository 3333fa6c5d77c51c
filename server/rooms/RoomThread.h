#pragma once
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>
#include "server/rooms/IdleSweep.h"
#include "server/rooms/RoomHost.h"
#include "server/rooms/ServerConfig.h"
#include "server/rooms/ServerLog.h"
#include "server/rooms/ServerMetrics.h"
#include "server/rooms/SessionBase.h"
#include "server/rooms/SharedLimits.h"

// One thread of the server: its own io_context, the rooms made on it (RoomHost) and the
// connections of their players, with their idle sweep and counters. Everything of a room
// happens here, without locks; a connection whose player joins a room of another thread moves
// there. The per-address counts and caps are shared with the other threads (SharedLimits).
class RoomThread final : public SessionOwner {
public:
    // all: every thread of the server, this one at index.
    RoomThread(std::size_t index, std::vector<std::unique_ptr<RoomThread>>& all, const ServerConfig& config,
               const ServerLog& log, SharedLimits& limits);
    RoomThread(const RoomThread&) = delete;
    RoomThread& operator=(const RoomThread&) = delete;

    std::size_t index() const { return m_index; }
    // Starts the room logic's timers and the idle sweep.
    void start();
    // Runs the loop on the calling thread until the thread has stopped.
    void run();
    // On this thread: a connection accepted for it (counted in the limits already) starts here.
    void startSession(std::uint64_t id, const std::shared_ptr<SessionBase>& session, AddressEntry& address,
                      bool refusing);
    // On this thread: tells every client, waits up to the grace for the goodbyes, then stops the loop.
    void beginStop();

    // On this thread: gives back the capacity its containers kept for connections that have
    // gone (SpareCapacity.cpp).
    void releaseSpare();

    // Gauges for the metrics, readable from any thread.
    std::size_t connectionCount() const { return m_connectionCount.load(std::memory_order_relaxed); }

    void sessionGreeted(std::uint64_t id) override;
    void sessionFinished(std::uint64_t id) override;
    void sessionLeft(std::uint64_t id) override;
    void sessionArrived(std::uint64_t id, const std::shared_ptr<SessionBase>& session, AddressEntry& address) override;
    bool stopping() const override { return m_stopping; }
    SessionOwner& thread(std::size_t index) override { return *m_all.at(index); }
    boost::asio::io_context& io() override { return m_io; }
    RoomHost& host() override { return m_host; }
    ServerMetrics& metrics() override { return m_metrics; }

private:
    struct SessionSlot {
        std::weak_ptr<SessionBase> session;
        AddressEntry* address = nullptr;
        std::size_t sweepPlace = 0;  // its place in m_sweep
        bool handshaking = true;
        bool refusing = false;
    };

    void addSlot(std::uint64_t id, const std::shared_ptr<SessionBase>& session, SessionSlot slot);
    void eraseSlot(std::unordered_map<std::uint64_t, SessionSlot>::iterator it);
    void sweepIdle();
    void sampleRates(std::chrono::steady_clock::time_point now);
    void stopLoop();

    std::size_t m_index;
    std::vector<std::unique_ptr<RoomThread>>& m_all;
    const ServerConfig& m_config;
    SharedLimits& m_limits;
    boost::asio::io_context m_io;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    ServerMetrics m_metrics;
    RoomHost m_host;
    boost::asio::steady_timer m_idleTimer;
    boost::asio::steady_timer m_stopTimer;
    std::unordered_map<std::uint64_t, SessionSlot> m_sessions;
    std::atomic<std::size_t> m_connectionCount{0};
    IdleSweep m_sweep;
    std::chrono::steady_clock::time_point m_rateSampleAt{};
    std::uint64_t m_rateSampleIn = 0;
    std::uint64_t m_rateSampleOut = 0;
    bool m_stopping = false;
};
