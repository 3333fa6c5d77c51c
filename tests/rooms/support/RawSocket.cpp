/*
 * Speaks to the room server over a bare WebSocket, so that a test decides on each frame it sends.
 * Writes block the caller, while reads are asynchronous operations that readFrame drives on the
 * caller's thread for a limited time. The wait methods build on readFrame, decode what arrives and
 * collect it in received. stopAnswering() leaves this path: from then on raw bytes are read
 * beneath the WebSocket layer, and hungUp() is the way to follow the connection.
 */
#include "support/RawSocket.h"

#include <boost/asio/ip/tcp.hpp>
#include <stdexcept>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

RawSocket::RawSocket(unsigned short port, int receiveBufferBytes, const std::string& source) : m_ws(m_io)
{
    tcp::socket& socket = beast::get_lowest_layer(m_ws).socket();
    socket.open(tcp::v4());
    // Port 0 lets the system choose the port; the address is the one the server sees the client
    // come from.
    socket.bind(tcp::endpoint(asio::ip::make_address(source), 0));
    // Set before connecting, because the window offered in the TCP handshake depends on it.
    if (receiveBufferBytes > 0) socket.set_option(asio::socket_base::receive_buffer_size(receiveBufferBytes));
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    m_ws.handshake("127.0.0.1:" + std::to_string(port), "/");
    m_ws.binary(true);
}

RawSocket::Upgrade RawSocket::tryUpgrade(unsigned short port, const std::string& source)
{
    Upgrade answer;
    const auto start = std::chrono::steady_clock::now();
    asio::io_context io;
    beast::websocket::stream<beast::tcp_stream> ws(io);
    tcp::socket& socket = beast::get_lowest_layer(ws).socket();
    socket.open(tcp::v4());
    socket.bind(tcp::endpoint(asio::ip::make_address(source), 0));
    // Bounds the asynchronous handshake below, so run() returns even if the server never answers.
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
    beast::error_code ec;
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (!ec) {
        // The asynchronous handshake keeps the answer of a refusal; the blocking one drops it.
        beast::websocket::response_type response;
        ws.async_handshake(response, "127.0.0.1:" + std::to_string(port), "/", [&ec](beast::error_code e) { ec = e; });
        io.run();
        answer.upgraded = !ec;
        answer.status = static_cast<int>(response.result_int());
        answer.body = response.body();
    }
    answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return answer;
}

RawSocket::~RawSocket()
{
    beast::error_code ignored;
    beast::get_lowest_layer(m_ws).socket().close(ignored);
}

void RawSocket::sendBinary(const std::string& bytes)
{
    beast::error_code ec;
    m_ws.binary(true);
    m_ws.write(asio::buffer(bytes), ec);
}

void RawSocket::sendText(const std::string& text)
{
    beast::error_code ec;
    m_ws.text(true);
    m_ws.write(asio::buffer(text), ec);
    m_ws.binary(true);
}

void RawSocket::send(const ClientMessage& message)
{
    sendBinary(MessageCodec::encode(message));
}

bool RawSocket::hello(const std::string& gameVersion, std::uint32_t protocol)
{
    // A protocol of 0 stands for the current version.
    send(ClientMessage{ClientMessage::Hello{protocol ? protocol : ProtocolLimits::kProtocolVersion, gameVersion, "raw", ""}});
    return waitFor(ServerMessage::Op::Welcome);
}

std::optional<std::string> RawSocket::readFrame(std::chrono::milliseconds timeout)
{
    if (closed) return std::nullopt;
    bool done = false;
    beast::error_code error;
    m_ws.async_read(m_buffer, [&](beast::error_code ec, std::size_t) {
        done = true;
        error = ec;
    });
    // A context that ran out of work stays stopped, and run_for would return at once without this.
    m_io.restart();
    m_io.run_for(timeout);
    if (!done) {
        // The read handler refers to locals of this call, so the cancelled read must be run to its
        // end before returning.
        beast::get_lowest_layer(m_ws).cancel();
        m_io.restart();
        m_io.run();
        return std::nullopt;
    }
    if (error) {
        closed = true;
        closeCode = m_ws.reason().code;
        return std::nullopt;
    }
    std::string frame = beast::buffers_to_string(m_buffer.data());
    m_buffer.consume(m_buffer.size());
    return frame;
}

bool RawSocket::waitFor(ServerMessage::Op op, std::chrono::milliseconds deadline)
{
    return waitForAny({op}, deadline);
}

// A message read by an earlier wait is not found again; those passed over stay in received. A
// timeout and a closed connection both give false, while a frame that does not decode throws.
bool RawSocket::waitForAny(std::initializer_list<ServerMessage::Op> ops, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        auto frame = readFrame(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
        if (!frame) return false;
        ServerMessage message;
        MessageCodec::Failure failure;
        if (!MessageCodec::decode(*frame, message, failure)) throw std::runtime_error("server sent garbage: " + failure.reason);
        if (const auto* e = std::get_if<ServerMessage::Error>(&message.body)) lastError = *e;
        received.push_back(message);
        // The server's operations are numbered in the order of the message alternatives.
        for (ServerMessage::Op op : ops)
            if (message.body.index() == static_cast<std::size_t>(op) - static_cast<std::size_t>(ServerMessage::Op::Welcome))
                return true;
    }
    return false;
}

bool RawSocket::waitForClose(std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!closed && std::chrono::steady_clock::now() < end) {
        auto frame = readFrame(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
        if (!frame) continue;
        ServerMessage message;
        MessageCodec::Failure failure;
        // Unlike in waitForAny, a frame that does not decode is ignored, as only the end of the
        // connection matters here.
        if (MessageCodec::decode(*frame, message, failure)) {
            if (const auto* e = std::get_if<ServerMessage::Error>(&message.body)) lastError = *e;
            received.push_back(message);
        }
    }
    return closed;
}

void RawSocket::stopAnswering()
{
    readBareBytes();
}

// Beast answers pings only while one of its own reads runs, so reading the socket directly leaves
// them unanswered. Each handler starts the next read until an error, the end of the stream
// included, marks the hang-up.
void RawSocket::readBareBytes()
{
    beast::get_lowest_layer(m_ws).socket().async_read_some(asio::buffer(m_scratch), [this](beast::error_code ec, std::size_t) {
        if (ec) {
            m_hungUp = true;
            return;
        }
        readBareBytes();
    });
}

bool RawSocket::hungUp()
{
    m_io.restart();
    // Runs only the handlers that are ready and does not block, so a test has to call this
    // repeatedly to see a later hang-up.
    m_io.poll();
    return m_hungUp;
}

// No close frame is sent: the server sees the TCP connection end without a WebSocket goodbye.
void RawSocket::cut()
{
    beast::error_code ignored;
    beast::get_lowest_layer(m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
}
