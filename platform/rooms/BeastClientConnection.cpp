/*
 * Runs one WebSocket client connection, plain or TLS, without a thread of its own. start()
 * resolves the host and begins a chain of asynchronous steps (TCP, TLS if wanted, WebSocket
 * upgrade), and their handlers run only inside pump(). Once open, one read and at most one write
 * are pending at a time, each handler starting the next. Failures and closes lead to end(), which
 * records the outcome and closes the socket; handlers that complete after that see State::Closed
 * and return without touching anything.
 */
#include "platform/rooms/BeastClientConnection.h"

#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>

#include "protocol/ProtocolLimits.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {
// Applies to each stage separately: TCP, TLS and upgrade may take 10 s each, so up to about 30 s
// in all. The host lookup in start() is synchronous and not covered.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// After half of it without a word from the server the client pings; after all of it the
// connection is given up and the room client reconnects. Short enough that a network which
// died silently is noticed well inside the other players' wait for this one.
constexpr auto kIdleTimeout = std::chrono::seconds(10);
// Frames the game queued but the server has not taken; beyond this the link is hopeless.
constexpr std::size_t kMaxOutgoingBytes = 1024 * 1024;
// Socket handlers run in one pump; bounds the work of one frame when a lot has arrived.
constexpr int kMaxHandlersPerPump = 1024;
// Received frames held for the game before reading pauses.
constexpr std::size_t kMaxWaitingFrames = 1024;

// The reason a refusing server gave in its HTTP answer, cut short and without control characters.
std::string refusalReason(const std::string& body)
{
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise
    // compare as negative and be dropped. The 200 bytes are counted before filtering.
    std::string out;
    for (char c : body.substr(0, 200))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
    return out.empty() ? "no reason given" : out;
}
}  // namespace

BeastClientConnection::BeastClientConnection(ServiceUrl url, std::string caFile)
    : m_url(std::move(url)), m_caFile(std::move(caFile))
{
}

BeastClientConnection::~BeastClientConnection() = default;

// Calls f with whichever stream exists. Before start() has stored one, f isn't called at all, so
// end() can also be used for early failures.
template <class F>
void BeastClientConnection::withStream(F&& f)
{
    if (auto* plain = std::get_if<std::unique_ptr<PlainWs>>(&m_ws))
        f(**plain);
    else if (auto* tls = std::get_if<std::unique_ptr<TlsWs>>(&m_ws))
        f(**tls);
}

void BeastClientConnection::start()
{
    boost::system::error_code ec;
    tcp::resolver resolver(m_io);
    // A numeric address resolves at once; a host name is looked up here, once per connect.
    auto endpoints = resolver.resolve(m_url.host, m_url.port, tcp::resolver::numeric_host | tcp::resolver::numeric_service, ec);
    if (ec) endpoints = resolver.resolve(m_url.host, m_url.port, ec);
    if (ec || endpoints.empty()) return end(ReturnCode::ConnectionFailed, "cannot resolve " + m_url.host);

    if (m_url.tls) {
        m_tls.emplace(asio::ssl::context::tls_client);
        m_tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        m_tls->set_default_verify_paths(ec);
        if (!m_caFile.empty()) {
            // Adds to the default authorities. An unreadable file ends the attempt instead of
            // going on without it.
            m_tls->load_verify_file(m_caFile, ec);
            if (ec) return end(ReturnCode::ConnectionFailed, "cannot read the certificate authority file");
        }
        // Set before the stream is created, because an SSL object takes its verify mode from the
        // context at that moment.
        m_tls->set_verify_mode(asio::ssl::verify_peer);
        auto ws = std::make_unique<TlsWs>(m_io, *m_tls);
        // The chain check alone would accept a valid certificate issued for another host; this
        // ties it to the host asked for.
        ws->next_layer().set_verify_callback(asio::ssl::host_name_verification(m_url.host));
        if (!SSL_set_tlsext_host_name(ws->next_layer().native_handle(), m_url.host.c_str()))
            return end(ReturnCode::ConnectionFailed, "cannot set the TLS server name");
        connectTcp(*ws, endpoints);
        // The pending connect holds a reference to the stream. Moving the unique_ptr leaves the
        // stream at its address, and no handler runs before pump().
        m_ws = std::move(ws);
    } else {
        auto ws = std::make_unique<PlainWs>(m_io);
        connectTcp(*ws, endpoints);
        m_ws = std::move(ws);
    }
}

template <class Ws>
void BeastClientConnection::connectTcp(Ws& ws, const tcp::resolver::results_type& endpoints)
{
    auto& tcpStream = beast::get_lowest_layer(ws);
    tcpStream.expires_after(kConnectTimeout);
    tcpStream.async_connect(endpoints, [this, &ws](beast::error_code ec, const tcp::endpoint&) {
        if (m_state == State::Closed) return;
        if (ec) return end(ReturnCode::ConnectionFailed, "cannot reach the room service: " + ec.message());
        // Sends small frames at once instead of gathering them. The connection works without it,
        // so ec is not looked at.
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ec);
        if constexpr (std::is_same_v<Ws, TlsWs>) {
            // Starts a fresh deadline; the earlier one has been running since the connect began.
            beast::get_lowest_layer(ws).expires_after(kConnectTimeout);
            ws.next_layer().async_handshake(asio::ssl::stream_base::client, [this, &ws](beast::error_code e) {
                if (m_state == State::Closed) return;
                if (e) return end(ReturnCode::ConnectionFailed, "TLS handshake failed: " + e.message());
                handshakeWebSocket(ws);
            });
        } else {
            handshakeWebSocket(ws);
        }
    });
}

template <class Ws>
void BeastClientConnection::handshakeWebSocket(Ws& ws)
{
    // From here the WebSocket layer keeps its own timeouts; the TCP deadline left running would
    // cut off a healthy connection.
    beast::get_lowest_layer(ws).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kConnectTimeout;
    timeout.idle_timeout = kIdleTimeout;
    timeout.keep_alive_pings = true;
    ws.set_option(timeout);
    ws.read_message_max(ProtocolLimits::kMaxServerMessageBytes);
    ws.binary(true);
    ws.async_handshake(m_upgradeResponse, m_url.hostHeader(), m_url.path, [this](beast::error_code ec) {
        if (m_state == State::Closed) return;
        // Tested before the general error, so that a 503 reports the server's own reason as
        // ConnectionRefused. Another status, such as 404, ends as ConnectionFailed.
        if (ec && m_upgradeResponse.result() == beast::http::status::service_unavailable)
            return end(ReturnCode::ConnectionRefused,
                       "the room service refused the connection: " + refusalReason(m_upgradeResponse.body()));
        if (ec) return end(ReturnCode::ConnectionFailed, "WebSocket handshake failed: " + ec.message());
        m_upgradeResponse = {};
        opened();
    });
}

void BeastClientConnection::opened()
{
    if (m_state != State::Connecting) return;
    m_state = State::Open;
    read();
    // send() accepts frames while still connecting but only queues them; this starts them on their
    // way.
    if (!m_outgoing.empty()) write();
    else if (m_closeWanted) closeWebSocket();
}

void BeastClientConnection::read()
{
    m_reading = true;
    withStream([this](auto& ws) {
        ws.async_read(m_buffer, [this, &ws](beast::error_code ec, std::size_t) {
            m_reading = false;
            if (m_state == State::Closed) return;
            if (ec) {
                // The same error arrives whichever side closed first; m_closeSent tells the answer
                // to our close from one the server began.
                if (ec == websocket::error::closed && m_closeSent) return end(ReturnCode::Ok, "closed");
                if (ec == websocket::error::closed) return end(ReturnCode::ConnectionClosed, "the server closed the connection");
                if (ec == websocket::error::message_too_big)
                    return end(ReturnCode::MalformedMessage, "the server sent a message over the size cap");
                if (ec == beast::error::timeout) return end(ReturnCode::ConnectionClosed, "the server stopped answering");
                return end(ReturnCode::ConnectionClosed, "connection lost: " + ec.message());
            }
            if (!ws.got_binary()) return end(ReturnCode::MalformedMessage, "the server sent a text frame");
            const auto data = m_buffer.cdata();
            // While closing, frames are still read but dropped, so that the read can reach the
            // server's closing answer.
            if (m_state == State::Open) m_incoming.emplace_back(static_cast<const char*>(data.data()), data.size());
            m_buffer.consume(m_buffer.size());
            // With no new read issued, further data waits in the network layers until pump() sees
            // the game has caught up.
            if (m_incoming.size() >= kMaxWaitingFrames) {
                m_readPaused = true;
                return;
            }
            read();
        });
    });
}

bool BeastClientConnection::send(std::string frame)
{
    if (m_state == State::Closing || m_state == State::Closed || m_closeWanted) return false;
    m_outgoingBytes += frame.size();
    m_outgoing.push_back(std::move(frame));
    // The count includes the frame being written. Exactly 1,048,576 bytes is still accepted; one
    // more ends the connection and discards the queue.
    if (m_outgoingBytes > kMaxOutgoingBytes) {
        end(ReturnCode::ConnectionClosed, "the room service is not taking our messages");
        return false;
    }
    // Only one write may be pending on the stream; if one is, its handler picks this frame up.
    if (m_state == State::Open && !m_writing) write();
    return true;
}

void BeastClientConnection::write()
{
    m_writing = true;
    withStream([this](auto& ws) {
        // The buffer only points at the front frame, which therefore stays queued until the
        // handler pops it.
        ws.async_write(asio::buffer(m_outgoing.front()), [this](beast::error_code ec, std::size_t) {
            m_writing = false;
            // end() has already emptied the queue, so front() below would have nothing to refer
            // to.
            if (m_state == State::Closed) return;
            if (ec) return end(ReturnCode::ConnectionClosed, "connection lost while sending: " + ec.message());
            m_outgoingBytes -= m_outgoing.front().size();
            m_outgoing.pop_front();
            if (!m_outgoing.empty()) return write();
            if (m_closeWanted) closeWebSocket();
        });
    });
}

void BeastClientConnection::close()
{
    if (m_state == State::Closed || m_closeWanted) return;
    m_closeWanted = true;
    // Still connecting: nothing was said yet, so the attempt is simply dropped.
    if (m_state == State::Connecting) return end(ReturnCode::Ok, "closed");
    // With a write pending, its handler closes once the queue is empty, so frames accepted before
    // close() still go out.
    if (m_state == State::Open && !m_writing) closeWebSocket();
}

void BeastClientConnection::closeWebSocket()
{
    m_state = State::Closing;
    m_closeSent = true;
    withStream([this](auto& ws) {
        ws.async_close(websocket::close_code::normal, [this](beast::error_code ec) {
            if (m_state == State::Closed) return;
            // A failed closing handshake still counts as Ok, since ending was what the game asked
            // for.
            if (ec) return end(ReturnCode::Ok, "closed");
            // The pending read ends when the server answers the close.
            if (!m_reading) end(ReturnCode::Ok, "closed");
        });
    });
}

void BeastClientConnection::end(ReturnCode code, std::string message)
{
    // The first ending wins: later calls can't replace its code and message.
    if (m_state == State::Closed) return;
    m_state = State::Closed;
    m_endCode = code;
    m_endMessage = std::move(message);
    m_outgoing.clear();
    m_outgoingBytes = 0;
    withStream([](auto& ws) {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    });
}

void BeastClientConnection::pump()
{
    // Reading pauses at 1024 waiting frames and resumes at 511 or fewer, so it doesn't flip on and
    // off around one limit.
    if (m_readPaused && m_incoming.size() < kMaxWaitingFrames / 2 && (m_state == State::Open || m_state == State::Closing)) {
        m_readPaused = false;
        read();
    }
    // An io_context that ran out of work counts as stopped, and poll_one() would then run nothing.
    m_io.restart();
    // poll_one() never waits: 0 means nothing is ready, and handlers beyond the limit stay for the
    // next pump.
    for (int i = 0; i < kMaxHandlersPerPump; ++i)
        if (m_io.poll_one() == 0) break;
}
