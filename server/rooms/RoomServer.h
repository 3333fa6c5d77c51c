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
#include "server/rooms/RoomHost.h"
#include "server/rooms/ServerConfig.h"
#include "server/rooms/ServerLog.h"
#include "server/rooms/SessionBase.h"

// The tavo-rooms server: one thread, one io_context, accepting WebSocket clients (with TLS
// when configured) and handing their messages to the room logic.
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
    // Makes SIGINT and SIGTERM stop the server; called by the program, not by tests.
    void stopOnSignals();
    // Serves clients on the calling thread until stop().
    void run();
    // Safe from any thread: stops accepting, tells every client, then makes run() return.
    void stop();

private:
    void accept();
    void onAccept(boost::system::error_code ec, Socket socket);
    void beginStop();
    void sessionFinished(std::uint64_t id);
    void sweepIdle();

    ServerConfig m_config;
    ServerLog m_log;
    boost::asio::io_context m_io{1};
    std::optional<boost::asio::ssl::context> m_tls;
    Acceptor m_acceptor;
    boost::asio::steady_timer m_retryTimer;
    boost::asio::steady_timer m_stopTimer;
    boost::asio::steady_timer m_idleTimer;
    std::optional<boost::asio::signal_set> m_signals;
    RoomHost m_host;
    std::unordered_map<std::uint64_t, std::weak_ptr<SessionBase>> m_sessions;
    std::uint64_t m_nextId = 1;
    unsigned short m_port = 0;
    bool m_stopping = false;
};
