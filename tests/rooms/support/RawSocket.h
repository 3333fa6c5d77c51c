#pragma once
#include <cstdint>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>
#include "protocol/ClientMessage.h"
#include "protocol/ServerMessage.h"

// A hand-driven WebSocket client for hostile tests: it sends whatever bytes a test gives it
// and reads the server's answers, or deliberately reads nothing at all.
class RawSocket {
public:
    // Connects to 127.0.0.1:port from the given loopback address (any of 127.0.0.0/8, so that a
    // test can play many addresses); a receive buffer size above 0 is set before connecting.
    explicit RawSocket(unsigned short port, int receiveBufferBytes = 0, const std::string& source = "127.0.0.1");

    // What the server answered to one upgrade attempt from source, without keeping the socket.
    struct Upgrade {
        bool upgraded = false;
        int status = 0;    // the HTTP status of a refusal
        std::string body;  // its reason
        std::chrono::milliseconds took{0};
    };
    static Upgrade tryUpgrade(unsigned short port, const std::string& source);
    ~RawSocket();

    void sendBinary(const std::string& bytes);
    void sendText(const std::string& text);
    void send(const ClientMessage& message);
    // Sends the hello and waits for the welcome; protocol 0: the version this code speaks.
    bool hello(const std::string& gameVersion = "1", std::uint32_t protocol = 0);
    // Reads messages until one of the given operation arrives; false on close or deadline.
    bool waitFor(ServerMessage::Op op, std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Reads messages until one of the given operations arrives; false on close or deadline.
    bool waitForAny(std::initializer_list<ServerMessage::Op> ops, std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Reads until the server closes the connection; false if it stays open past the deadline.
    bool waitForClose(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // From now on reads the bare TCP stream, answering nothing, not even pings.
    void stopAnswering();
    // Runs that reading without blocking; true once the server has hung up.
    bool hungUp();
    // Shuts the TCP connection down both ways; a send blocked on another thread returns.
    void cut();

    std::vector<ServerMessage> received;
    // The last error the server sent, and the WebSocket close code once closed.
    std::optional<ServerMessage::Error> lastError;
    int closeCode = 0;
    bool closed = false;

private:
    std::optional<std::string> readFrame(std::chrono::milliseconds timeout);
    void readBareBytes();

    boost::asio::io_context m_io;
    boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
    boost::beast::flat_buffer m_buffer;
    char m_scratch[4096];
    bool m_hungUp = false;
};
