#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "server/rooms/MemoryTrim.h"
#include "server/rooms/MetricsEndpoint.h"
#include "server/rooms/RoomThread.h"
#include "server/rooms/ServerConfig.h"
#include "server/rooms/ServerLog.h"
#include "server/rooms/SharedDirectory.h"
#include "server/rooms/SharedLimits.h"
#include "server/rooms/ThreadDirectory.h"
#include "server/rooms/cluster/ClusterDirectory.h"

// The tavo-rooms server: one RoomThread per core (--threads), each with its own io_context,
// rooms and connections; this class accepts WebSocket clients (with TLS when configured) on a
// thread of its own, hands each to a room thread in turn, counts connections per address over
// all threads and refuses, with a reason, what goes over the caps. The accepting thread also
// hands free memory back to the system after many connections have gone (MemoryTrim). With
// several threads the threads find each other's rooms through a SharedDirectory; with --redis,
// other nodes' through Redis.
class RoomServer {
public:
    // Sockets bound to the io_context's own executor type: no type-erased executor per operation.
    using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;
    using Acceptor = boost::asio::basic_socket_acceptor<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

    RoomServer(ServerConfig config, ServerLog log);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Loads the TLS files and starts listening; false with a reason when that fails.
    bool open(std::string& error);
    // The port being listened on (the chosen one when the configuration said 0).
    unsigned short port() const { return m_port; }
    // The metrics endpoint's port, 0 when it is off.
    unsigned short metricsPort() const { return m_metricsEndpoint ? m_metricsEndpoint->port() : 0; }
    // This node's id in the shared directory; empty when it runs alone.
    std::string nodeId() const { return m_directory ? m_directory->nodeId() : std::string(); }
    // The connection cap in force (from the descriptor limit when the configuration said 0).
    std::size_t maxConnections() const { return m_config.maxConnections; }
    // The threads serving rooms (from the cores when the configuration said 0).
    std::size_t threadCount() const { return m_threads.size(); }
    // Makes SIGINT and SIGTERM stop the server; called by the program, not by tests.
    void stopOnSignals();
    // Serves clients on the calling thread and the other threads until stop().
    void run();
    // Safe from any thread: stops accepting, tells every client, then makes run() return.
    void stop();

    // The cores this process may run on.
    static std::size_t usableCores();

private:
    bool settleConnectionCap(std::string& error);
    bool openDirectory(std::string& error);
    void accept();
    void onAccept(boost::system::error_code ec, Socket socket, RoomThread& target);
    void checkMemory();
    void handBackMemory();
    void answerAtOnce(Socket& socket, const std::string& reason);
    std::string refusalFor(const AddressEntry& address);
    void beginStop();
    std::string metricsText() const;
    boost::asio::io_context& io0() { return m_threads.front()->io(); }

    ServerConfig m_config;
    ServerLog m_log;
    SharedLimits m_limits;
    std::vector<std::unique_ptr<RoomThread>> m_threads;
    std::optional<boost::asio::ssl::context> m_tls;
    // The accepting thread's loop: the acceptor, its retry timer and the memory check. The
    // sockets it accepts belong to the room threads' loops, but the allocator serves the thread
    // that accepts, so the bookkeeping each loop keeps for every descriptor it ever held (and
    // never frees) lies packed in this thread's own memory, not spread between the connections'
    // buffers where a few bytes would keep whole pages from going back to the system.
    boost::asio::io_context m_acceptIo{1};
    std::optional<Acceptor> m_acceptor;
    std::optional<boost::asio::steady_timer> m_retryTimer;
    std::optional<boost::asio::steady_timer> m_memoryTimer;
    MemoryTrim m_memoryTrim;
    std::optional<boost::asio::signal_set> m_signals;
    std::unique_ptr<ClusterDirectory> m_directory;
    std::unique_ptr<SharedDirectory> m_shared;
    std::vector<std::unique_ptr<ThreadDirectory>> m_threadDirectories;
    std::optional<MetricsEndpoint> m_metricsEndpoint;
    std::chrono::milliseconds m_acceptBackoff{0};
    std::chrono::steady_clock::time_point m_lastAcceptErrorLog{};
    std::uint64_t m_acceptErrors = 0;
    std::uint64_t m_acceptErrorsLogged = 0;
    std::uint64_t m_nextId = 1;
    std::size_t m_nextThread = 0;
    unsigned short m_port = 0;
    bool m_stopping = false;        // on thread 0
    bool m_acceptStopped = false;   // on the accepting thread
};
