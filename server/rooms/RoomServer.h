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
#include <unordered_map>
#include "server/rooms/AddressBook.h"
#include "server/rooms/IdleSweep.h"
#include "server/rooms/MetricsEndpoint.h"
#include "server/rooms/RoomHost.h"
#include "server/rooms/ServerConfig.h"
#include "server/rooms/ServerLog.h"
#include "server/rooms/ServerMetrics.h"
#include "server/rooms/SessionBase.h"
#include "server/rooms/cluster/ClusterDirectory.h"

// The tavo-rooms server: one thread, one io_context, accepting WebSocket clients (with TLS
// when configured) and handing their messages to the room logic. It counts connections per
// address and refuses, with a reason, what goes over the caps.
class RoomServer : private SessionOwner {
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
    // Makes SIGINT and SIGTERM stop the server; called by the program, not by tests.
    void stopOnSignals();
    // Serves clients on the calling thread until stop().
    void run();
    // Safe from any thread: stops accepting, tells every client, then makes run() return.
    void stop();

private:
    struct SessionSlot {
        std::weak_ptr<SessionBase> session;
        AddressEntry* address = nullptr;
        std::size_t sweepPlace = 0;  // its place in m_sweep
        bool handshaking = true;
        bool refusing = false;
    };

    bool settleConnectionCap(std::string& error);
    bool openDirectory(std::string& error);
    void accept();
    void onAccept(boost::system::error_code ec, Socket socket);
    std::string refusalFor(const AddressEntry& address);
    void beginStop();
    void sessionGreeted(std::uint64_t id) override;
    void sessionFinished(std::uint64_t id) override;
    void sweepIdle();
    void sampleRates(std::chrono::steady_clock::time_point now);
    std::string metricsText() const;

    ServerConfig m_config;
    ServerLog m_log;
    boost::asio::io_context m_io{1};
    std::optional<boost::asio::ssl::context> m_tls;
    Acceptor m_acceptor;
    boost::asio::steady_timer m_retryTimer;
    boost::asio::steady_timer m_stopTimer;
    boost::asio::steady_timer m_idleTimer;
    std::optional<boost::asio::signal_set> m_signals;
    ServerMetrics m_metrics;
    AddressBook m_addresses;
    RoomHost m_host;
    std::unique_ptr<ClusterDirectory> m_directory;
    std::optional<MetricsEndpoint> m_metricsEndpoint;
    std::unordered_map<std::uint64_t, SessionSlot> m_sessions;
    IdleSweep m_sweep;
    std::size_t m_refusing = 0;  // sessions that are being refused
    std::size_t m_handshaking = 0;
    std::chrono::milliseconds m_acceptBackoff{0};
    std::chrono::steady_clock::time_point m_lastAcceptErrorLog{};
    std::uint64_t m_acceptErrorsLogged = 0;
    std::chrono::steady_clock::time_point m_rateSampleAt{};
    std::uint64_t m_rateSampleIn = 0;
    std::uint64_t m_rateSampleOut = 0;
    std::uint64_t m_nextId = 1;
    unsigned short m_port = 0;
    bool m_stopping = false;
};
