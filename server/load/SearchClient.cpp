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
    : m_io(io), m_url(url), m_source(std::move(source)), m_name(std::move(name))
{
}

std::string SearchClient::room() const
{
    return m_roomSet.load() ? m_room : std::string();
}

void SearchClient::start()
{
    asio::post(m_io, [this] { connect(m_url, {}, SM::Request::JoinRandomRoom); });
}

void SearchClient::connect(const ServiceUrl& url, std::string ticket, SM::Request request)
{
    if (!m_links.empty()) {
        beast::error_code ignored;
        beast::get_lowest_layer(m_links.back()->ws).socket().close(ignored);
    }
    m_links.push_back(std::make_unique<Link>(m_io));
    Link& link = *m_links.back();
    m_redeeming = !ticket.empty();
    tcp::resolver resolver(m_io);
    beast::error_code ec;
    auto endpoints = resolver.resolve(url.host, url.port, ec);
    if (ec || endpoints.empty()) {
        fail("could not connect");
        return;
    }
    tcp::socket& socket = beast::get_lowest_layer(link.ws).socket();
    socket.open(tcp::v4(), ec);
    if (!ec) socket.bind(tcp::endpoint(asio::ip::make_address(m_source), 0), ec);
    if (ec) {
        fail("could not connect");
        return;
    }
    beast::get_lowest_layer(link.ws).async_connect(*endpoints.begin(), [this, &link, url, ticket,
                                                                         request](beast::error_code e) {
        if (e) {
            fail("could not connect");
            return;
        }
        link.ws.binary(true);
        link.ws.read_message_max(ProtocolLimits::kMaxServerMessageBytes);
        link.ws.async_handshake(url.hostHeader(), url.path, [this, &link, ticket, request](beast::error_code h) {
            if (h) {
                fail("could not connect");
                return;
            }
            send(MessageCodec::encode(CM{CM::Hello{ProtocolLimits::kProtocolVersion, "load", "searcher", ""}}));
            // As the game's client does: the ticket right after the hello, without waiting.
            if (!ticket.empty())
                send(MessageCodec::encode(CM{CM::RedeemTicket{static_cast<std::uint32_t>(request), ticket}}));
            read(link);
        });
    });
}

void SearchClient::fail(const std::string& why)
{
    if (m_failure.empty()) m_failure = why;
    m_failed = true;
}

// One write at a time on a connection (the hello and the ticket go out back to back).
void SearchClient::send(std::string frame)
{
    Link& link = *m_links.back();
    link.queue.push_back(std::move(frame));
    if (link.queue.size() == 1) writeNext(link);
}

void SearchClient::writeNext(Link& link)
{
    link.ws.async_write(asio::buffer(link.queue.front()), [this, &link](beast::error_code ec, std::size_t) {
        link.queue.pop_front();
        if (!ec && !link.queue.empty()) writeNext(link);
    });
}

void SearchClient::read(Link& link)
{
    link.ws.async_read(link.buffer, [this, &link](beast::error_code ec, std::size_t) {
        const bool current = &link == m_links.back().get();
        if (ec) {
            if (current && m_players.load() == 0) fail("the connection ended: " + ec.message());
            return;
        }
        SM message;
        MessageCodec::Failure failure;
        const bool ok = MessageCodec::decode(beast::buffers_to_string(link.buffer.data()), message, failure);
        link.buffer.consume(link.buffer.size());
        if (!current) return;  // a connection given up for a redirect
        if (ok) onMessage(message);
        if (&link == m_links.back().get()) read(link);
    });
}

void SearchClient::onMessage(const ServerMessage& message)
{
    if (std::holds_alternative<SM::Welcome>(message.body)) {
        if (!m_redeeming) send(MessageCodec::encode(CM{CM::JoinRandomRoom{}}));
        return;
    }
    if (const auto* redirect = std::get_if<SM::Redirect>(&message.body)) {
        ServiceUrl target;
        // As the game's client: at most three redirects for one request, the first one included.
        if (m_hops >= 3 || !ServiceUrl::parse(redirect->url, target) || target.tls) {
            fail("a redirect this client does not follow: " + redirect->url);
            return;
        }
        ++m_redirects;
        ++m_hops;
        connect(target, redirect->ticket, redirect->request);
        return;
    }
    if (const auto* failed = std::get_if<SM::RequestFailed>(&message.body)) {
        if (failed->request == SM::Request::JoinRandomRoom && failed->code == ReturnCode::NoRoomAvailable) {
            m_hops = 0;  // a new request
            send(MessageCodec::encode(CM{CM::CreateRoom{m_name, true, true, 2}}));
        }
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
