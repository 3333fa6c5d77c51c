#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "server/rooms/RoomServer.h"
#include "server/rooms/ServerConfig.h"

// A real tavo-rooms server on 127.0.0.1 at a free port, run on its own thread for one test.
// Its log lines are kept so a test can check what it wrote.
class TestServer {
public:
    explicit TestServer(ServerConfig config = quickConfig());
    ~TestServer();

    // Limits for tests: pings and hello deadlines in about a second, a rate limit the streams
    // of a fast test never reach, and an outgoing queue small enough to overflow quickly.
    static ServerConfig quickConfig();

    unsigned short port() const { return m_port; }
    unsigned short metricsPort() const { return m_server->metricsPort(); }
    std::string url() const { return (m_tls ? "wss://127.0.0.1:" : "ws://127.0.0.1:") + std::to_string(m_port) + "/"; }
    // Stops the server and waits for its thread; clients see their connections end.
    void stop();
    std::vector<std::string> logLines() const;

private:
    std::shared_ptr<std::mutex> m_logMutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<std::string>> m_lines = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<RoomServer> m_server;
    std::thread m_thread;
    unsigned short m_port = 0;
    bool m_tls = false;
};
