#include "server/load/SearchClient.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <memory>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using CM = ClientMessage;
using SM = ServerMessage;

SearchClient::SearchClient(asio::io_context& io, const ServiceUrl& url, std::string source, std::string name)
    : m_io(io), m_url(url), m_source(std::move(source)), m_name(std::move(name)), m_ws(io)
{
}

std::string SearchClient::room() const
{
    return m_roomSet.load() ? m_room : std::string();
}

void SearchClient::start()
{
    asio::post(m_io, [this] {
        tcp::resolver resolver(m_io);
        beast::error_code ec;
        auto endpoints = resolver.resolve(m_url.host, m_url.port, ec);
        if (ec || endpoints.empty()) {
            fail("could not connect");
            return;
        }
        tcp::socket& socket = beast::get_lowest_layer(m_ws).socket();
        socket.open(tcp::v4(), ec);
        if (!ec) socket.bind(tcp::endpoint(asio::ip::make_address(m_source), 0), ec);
        if (ec) {
            fail("could not connect");
            return;
        }
        beast::get_lowest_layer(m_ws).async_connect(*endpoints.begin(), [this](beast::error_code e) {
            if (e) {
                fail("could not connect");
                return;
            }
            m_ws.binary(true);
            m_ws.read_message_max(ProtocolLimits::kMaxServerMessageBytes);
            m_ws.async_handshake(m_url.hostHeader(), m_url.path, [this](beast::error_code h) {
                if (h) {
                    fail("could not connect");
                    return;
                }
                send(MessageCodec::encode(CM{CM::Hello{ProtocolLimits::kProtocolVersion, "load", "searcher", ""}}));
                read();
            });
        });
    });
}

void SearchClient::fail(const std::string& why)
{
    if (m_failure.empty()) m_failure = why;
    m_failed = true;
}

void SearchClient::send(std::string frame)
{
    auto shared = std::make_shared<std::string>(std::move(frame));
    m_ws.async_write(asio::buffer(*shared), [shared](beast::error_code, std::size_t) {});
}

void SearchClient::read()
{
    m_ws.async_read(m_buffer, [this](beast::error_code ec, std::size_t) {
        if (ec) {
            if (m_players.load() == 0) fail("the connection ended: " + ec.message());
            return;
        }
        SM message;
        MessageCodec::Failure failure;
        const bool ok = MessageCodec::decode(beast::buffers_to_string(m_buffer.data()), message, failure);
        m_buffer.consume(m_buffer.size());
        if (ok) onMessage(message);
        read();
    });
}

void SearchClient::onMessage(const ServerMessage& message)
{
    if (std::holds_alternative<SM::Welcome>(message.body)) {
        send(MessageCodec::encode(CM{CM::JoinRandomRoom{}}));
        return;
    }
    if (const auto* failed = std::get_if<SM::RequestFailed>(&message.body)) {
        if (failed->request == SM::Request::JoinRandomRoom && failed->code == ReturnCode::NoRoomAvailable)
            send(MessageCodec::encode(CM{CM::CreateRoom{m_name, true, true, 2}}));
        else
            fail(failed->message);
        return;
    }
    if (const auto* joined = std::get_if<SM::JoinedRoom>(&message.body)) {
        m_room = joined->name;
        m_roomSet = true;
        m_players = static_cast<int>(joined->players.size());
        return;
    }
    if (std::holds_alternative<SM::PlayerEntered>(message.body)) ++m_players;
}
