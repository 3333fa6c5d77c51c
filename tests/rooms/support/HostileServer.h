#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string>
#include <thread>
#include <vector>

// A stand-in for a broken or hostile room server, to test what the client accepts: it takes
// one WebSocket connection on loopback, reads the client's hello, sends the scripted frames
// and then waits for the client to hang up.
class HostileServer {
public:
    struct Frame {
        std::string bytes;
        bool text = false;
        bool waitForClient = false;  // instead of sending: wait for the client's next frame
    };

    explicit HostileServer(std::vector<Frame> script);
    ~HostileServer();

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/"; }
    // True once the client closed the connection after the script.
    bool clientHungUp() const { return m_hungUp; }

private:
    void serve();

    std::vector<Frame> m_script;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::atomic<int> m_socket{-1};
    std::atomic<bool> m_hungUp{false};
    unsigned short m_port = 0;
    std::thread m_thread;
};
