#include "server/load/AttackClient.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using CM = ClientMessage;
using SM = ServerMessage;

AttackClient::AttackClient(asio::io_context& io, const ServiceUrl& url, Mode mode, std::string source, int id, Stats& stats,
                           std::uint32_t protocol)
    : m_io(io), m_url(url), m_mode(mode), m_source(std::move(source)), m_id(id), m_stats(stats), m_ws(io),
      m_random(static_cast<unsigned>(id) * 7919u + 1), m_protocol(protocol ? protocol : ProtocolLimits::kProtocolVersion)
{
}

void AttackClient::start()
{
    asio::post(m_io, [this] {
        tcp::resolver resolver(m_io);
        beast::error_code ec;
        auto endpoints = resolver.resolve(m_url.host, m_url.port, ec);
        if (ec || endpoints.empty()) return;
        tcp::socket& socket = beast::get_lowest_layer(m_ws).socket();
        socket.open(tcp::v4(), ec);
        if (!ec) socket.bind(tcp::endpoint(asio::ip::make_address(m_source), 0), ec);
        // A client that never reads: a small window, so the server's side fills up soon.
        if (!ec && m_mode == Mode::NonReader) socket.set_option(asio::socket_base::receive_buffer_size(4096), ec);
        if (ec) return;
        m_started = std::chrono::steady_clock::now();
        beast::get_lowest_layer(m_ws).async_connect(*endpoints.begin(), [this](beast::error_code e) {
            if (e) {
                ++m_stats.droppedConnections;
                return;
            }
            m_ws.binary(true);
            m_ws.read_message_max(ProtocolLimits::kMaxServerMessageBytes);
            m_ws.async_handshake(m_response, m_url.hostHeader(), m_url.path, [this](beast::error_code h) {
                if (h) {
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                          m_started)
                                        .count();
                    if (m_response.result() == beast::http::status::service_unavailable) {
                        ++m_stats.refusedConnections;
                        long long slowest = m_stats.slowestRefusalMs.load();
                        while (ms > slowest && !m_stats.slowestRefusalMs.compare_exchange_weak(slowest, ms)) {
                        }
                    } else {
                        ++m_stats.droppedConnections;
                    }
                    return;
                }
                const std::string hello =
                    MessageCodec::encode(CM{CM::Hello{m_protocol, "load", "attacker", ""}});
                if (m_mode == Mode::NonReader) {
                    // One write at a time: the hello, then the lobby requests one after another.
                    ++m_stats.connected;
                    auto frame = std::make_shared<std::string>(hello);
                    m_ws.async_write(asio::buffer(*frame), [this, frame](beast::error_code w, std::size_t) {
                        if (w) ++m_stats.closedByServer;
                        else pester();
                    });
                    return;
                }
                send(hello);
                read();
            });
        });
    });
}

// Ten join-lobby a second (each brings a first page), never reading; until the server hangs up.
void AttackClient::pester()
{
    if (m_stopped) return;
    ++m_stats.requests;
    auto frame = std::make_shared<std::string>(MessageCodec::encode(CM{CM::JoinLobby{}}));
    m_ws.async_write(asio::buffer(*frame), [this, frame](beast::error_code ec, std::size_t) {
        if (ec) {
            ++m_stats.closedByServer;
            return;
        }
        auto timer = std::make_shared<asio::steady_timer>(m_io, std::chrono::milliseconds(100));
        timer->async_wait([this, timer](beast::error_code) { pester(); });
    });
}

void AttackClient::close()
{
    asio::post(m_io, [this] {
        m_stopped = true;
        beast::error_code ignored;
        beast::get_lowest_layer(m_ws).socket().close(ignored);
    });
}

void AttackClient::send(std::string frame)
{
    // One request at a time: each waits for the answer to the one before.
    auto shared = std::make_shared<std::string>(std::move(frame));
    // The handler holds the shared pointer, which keeps the frame's bytes alive until the write
    // has ended.
    m_ws.async_write(asio::buffer(*shared), [shared](beast::error_code, std::size_t) {});
}

void AttackClient::read()
{
    m_ws.async_read(m_buffer, [this](beast::error_code ec, std::size_t bytes) {
        if (ec) return;
        SM message;
        MessageCodec::Failure failure;
        const bool ok = MessageCodec::decode(beast::buffers_to_string(m_buffer.data()), message, failure);
        // Emptied before the next read, which appends to the buffer; otherwise two messages would
        // be decoded as one.
        m_buffer.consume(m_buffer.size());
        if (m_mode == Mode::Lobby) {
            ++m_stats.lobbyMessages;
            m_stats.lobbyBytes += static_cast<long long>(bytes);
        }
        if (ok) onMessage(message);
        read();
    });
}

void AttackClient::next()
{
    if (m_stopped) return;
    ++m_stats.requests;
    switch (m_mode) {
    case Mode::Guess:
        send(MessageCodec::encode(CM{CM::JoinRoom{std::to_string(std::uniform_int_distribution<int>(0, 9999)(m_random))}}));
        break;
    case Mode::Random:
        send(MessageCodec::encode(CM{CM::JoinRandomRoom{}}));
        break;
    case Mode::Churn:
        send(MessageCodec::encode(CM{CM::CreateRoom{"churn" + std::to_string(m_id) + "-" + std::to_string(m_round++), true, true, 4}}));
        break;
    case Mode::Create:
        m_lastCode = std::to_string(std::uniform_int_distribution<int>(0, 9999)(m_random));
        send(MessageCodec::encode(CM{CM::CreateRoom{m_lastCode, false, true, 2}}));
        break;
    case Mode::Lobby:
    case Mode::Connect:
    case Mode::NonReader:
        break;
    }
}

void AttackClient::onMessage(const ServerMessage& message)
{
    if (std::holds_alternative<SM::Welcome>(message.body)) {
        ++m_stats.connected;
        if (m_mode == Mode::Lobby) send(MessageCodec::encode(CM{CM::JoinLobby{}}));
        return next();
    }
    if (const auto* failed = std::get_if<SM::RequestFailed>(&message.body)) {
        if (failed->code == ReturnCode::RoomNameTaken) {
            ++m_stats.taken;
            if (m_mode == Mode::Create) {
                std::lock_guard<std::mutex> lock(m_stats.codesMutex);
                m_stats.codes.insert(m_lastCode);
            }
        }
        if (failed->code == ReturnCode::TooManyGuesses) ++m_stats.refusedGuesses;
        else if (failed->code == ReturnCode::TooManyRequests) ++m_stats.refusedRequests;
        else if (m_mode == Mode::Guess) ++m_stats.lookups;
        // Refused: wait a little, as a patient attacker would, then go on.
        auto timer = std::make_shared<asio::steady_timer>(m_io, std::chrono::milliseconds(
                                                                    failed->code == ReturnCode::TooManyRequests ||
                                                                            failed->code == ReturnCode::TooManyGuesses
                                                                        ? 100
                                                                        : 0));
        timer->async_wait([this, timer](beast::error_code) { next(); });
        return;
    }
    if (const auto* joined = std::get_if<SM::JoinedRoom>(&message.body)) {
        ++m_stats.hits;
        if (m_mode == Mode::Create) {
            std::lock_guard<std::mutex> lock(m_stats.codesMutex);
            m_stats.codes.insert(joined->name);
        }
        if (m_mode == Mode::Guess) ++m_stats.lookups;
        m_inRoom = true;
        send(MessageCodec::encode(CM{CM::LeaveRoom{false}}));
        return;
    }
    if (std::holds_alternative<SM::LeftRoom>(message.body)) {
        m_inRoom = false;
        next();
    }
}
