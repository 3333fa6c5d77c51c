#include "support/TestServer.h"

#include <stdexcept>

TestServer::TestServer(ServerConfig config)
{
    config.listenHost = "127.0.0.1";
    config.listenPort = 0;
    m_tls = config.useTls();
    auto mutex = m_logMutex;
    auto lines = m_lines;
    ServerLog log(ServerLog::Level::Debug, [mutex, lines](ServerLog::Level, const std::string& line) {
        std::lock_guard<std::mutex> lock(*mutex);
        lines->push_back(line);
    });
    m_server = std::make_unique<RoomServer>(std::move(config), std::move(log));
    std::string error;
    if (!m_server->open(error)) throw std::runtime_error("test server: " + error);
    m_port = m_server->port();
    m_thread = std::thread([this] { m_server->run(); });
}

TestServer::~TestServer()
{
    stop();
}

ServerConfig TestServer::quickConfig()
{
    ServerConfig config;
    config.region = "test";
    // Four threads: two clients of one test mostly land on different threads, so every test
    // of the suite also checks that a player moves to its room's thread.
    config.threads = 4;
    config.idleTimeout = std::chrono::milliseconds(1500);
    config.handshakeTimeout = std::chrono::milliseconds(3000);
    config.shutdownGrace = std::chrono::milliseconds(1000);
    config.messagesPerSecond = 2000;
    config.messageBurst = 400;
    config.maxQueuedBytes = 256 * 1024;
    config.socketSendBuffer = 0;  // the kernel's own buffers, as the slow-reader tests expect
    // The tests stream far faster than a match; the byte caps have tests of their own.
    config.bytesInPerSecond = 16.0 * 1024 * 1024;
    config.relayBytesPerSecond = 64.0 * 1024 * 1024;
    // A player who drops is gone at once, as the tests of leaving expect; the rejoin tests
    // give the server a window of their own.
    config.rejoinWindow = std::chrono::milliseconds(0);
    // Every test's players come from 127.0.0.1; the budget of private rooms has tests of its own.
    config.privateRoomsPerAddress = 1000;
    return config;
}

void TestServer::stop()
{
    if (!m_thread.joinable()) return;
    m_server->stop();
    m_thread.join();
}

std::vector<std::string> TestServer::logLines() const
{
    std::lock_guard<std::mutex> lock(*m_logMutex);
    return *m_lines;
}
