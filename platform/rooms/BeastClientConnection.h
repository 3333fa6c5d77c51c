#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/rooms/ClientConnection.h"
#include "protocol/ServiceUrl.h"

// The room client's socket with Boost.Beast: one WebSocket (plain or TLS) on a private
// io_context that runs only when pump() is called from the game thread, so nothing here ever
// uses a thread of its own. It carries whole binary frames each way and knows nothing of
// their meaning. The game loads it (and OpenSSL with it) from a module at its first
// connection; tests and tools link it directly.
class BeastClientConnection final : public ClientConnection {
public:
    BeastClientConnection(ServiceUrl url, std::string caFile);
    ~BeastClientConnection() override;

    void start() override;
    void pump() override;
    bool send(std::string frame) override;
    void close() override;

    State state() const override { return m_state; }
    std::deque<std::string>& incoming() override { return m_incoming; }
    ReturnCode endCode() const override { return m_endCode; }
    const std::string& endMessage() const override { return m_endMessage; }

private:
    using PlainWs = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    using TlsWs = boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

    template <class F>
    void withStream(F&& f);
    template <class Ws>
    void connectTcp(Ws& ws, const boost::asio::ip::tcp::resolver::results_type& endpoints);
    template <class Ws>
    void handshakeWebSocket(Ws& ws);
    void opened();
    void read();
    void write();
    void closeWebSocket();
    void end(ReturnCode code, std::string message);

    ServiceUrl m_url;
    std::string m_caFile;
    boost::asio::io_context m_io{1};
    std::optional<boost::asio::ssl::context> m_tls;
    std::variant<std::monostate, std::unique_ptr<PlainWs>, std::unique_ptr<TlsWs>> m_ws;
    boost::beast::flat_buffer m_buffer;
    boost::beast::websocket::response_type m_upgradeResponse;
    std::deque<std::string> m_incoming;
    bool m_readPaused = false;  // enough frames wait for the game; read on once it took some
    std::deque<std::string> m_outgoing;
    std::size_t m_outgoingBytes = 0;
    State m_state = State::Connecting;
    bool m_writing = false;
    bool m_reading = false;
    bool m_closeWanted = false;
    bool m_closeSent = false;
    ReturnCode m_endCode = ReturnCode::Ok;
    std::string m_endMessage;
};
