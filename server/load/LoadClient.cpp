#include "server/load/LoadClient.h"

#include <boost/asio/ip/tcp.hpp>
#include <random>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using CM = ClientMessage;
using SM = ServerMessage;

namespace {
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Pads each update to about the size of a match update on the wire (60 bytes).
const std::string kPadding(36, 'p');
}  // namespace

// The rate is in updates per second and must be above zero: 20 gives a period of 50,000,000 ns.
// The period must be at least 1 ns, because becomeReady() takes a remainder by it.
LoadClient::LoadClient(asio::io_context& io, const ServiceUrl& url, LoadShared& shared, std::string roomName, bool creates,
                       double rate, std::string source)
    : m_io(io), m_url(url), m_shared(shared), m_roomName(std::move(roomName)), m_creates(creates), m_source(std::move(source)),
      m_period(static_cast<std::int64_t>(1e9 / rate)), m_ws(std::make_unique<Ws>(io)), m_timer(io)
{
}

// Keeps only the first reason and counts the client once. Closing the socket makes pending
// operations end with errors, whose handlers call fail() again and return at the check.
void LoadClient::fail(const std::string& why)
{
    if (!failure.empty()) return;
    failure = why;
    ++m_shared.failed;
    beast::error_code ignored;
    beast::get_lowest_layer(*m_ws).socket().close(ignored);
    m_timer.cancel();
}

void LoadClient::start()
{
    // Posted so that the connection work runs on the io_context's thread and not on the caller's.
    asio::post(m_io, [this] { connect(); });
}

void LoadClient::connect()
{
    tcp::resolver resolver(m_io);
    beast::error_code ec;
    auto endpoints = resolver.resolve(m_url.host, m_url.port, ec);
    if (ec || endpoints.empty()) return fail("cannot resolve " + m_url.host);
    tcp::socket& socket = beast::get_lowest_layer(*m_ws).socket();
    socket.open(tcp::v4(), ec);
    if (!ec && !m_source.empty()) socket.bind(tcp::endpoint(asio::ip::make_address(m_source), 0), ec);
    if (ec) return fail("cannot bind " + m_source + ": " + ec.message());
    const std::uint32_t generation = m_generation;
    beast::get_lowest_layer(*m_ws).async_connect(*endpoints.begin(), [this, generation](beast::error_code e) {
        if (generation != m_generation) return;
        if (e) return fail("connect: " + e.message());
        // Without no_delay the system may hold back small frames to join them, which would show up
        // as latency. A failure to set it is ignored.
        beast::get_lowest_layer(*m_ws).socket().set_option(tcp::no_delay(true), e);
        m_ws->binary(true);
        m_ws->read_message_max(ProtocolLimits::kMaxServerMessageBytes);
        m_ws->async_handshake(m_url.hostHeader(), m_url.path, [this, generation](beast::error_code h) {
            if (generation != m_generation) return;
            if (h) return fail("handshake: " + h.message());
            // Counted on the first node only, so a redirected client is not counted twice.
            if (m_redirects == 0) ++m_shared.connected;
            send(MessageCodec::encode(CM{CM::Hello{ProtocolLimits::kProtocolVersion, "load", "load", ""}}));
            if (!m_ticket.empty())
                send(MessageCodec::encode(CM{CM::RedeemTicket{static_cast<std::uint32_t>(SM::Request::JoinRoom), m_ticket}}));
            read();
        });
    });
}

void LoadClient::follow(const SM::Redirect& redirect)
{
    ServiceUrl target;
    // Three redirects are followed and the fourth fails, which ends a loop between nodes. A TLS
    // target fails too, since Ws runs over plain TCP.
    if (++m_redirects > 3 || !ServiceUrl::parse(redirect.url, target) || target.tls)
        return fail("a redirect this client cannot follow");
    beast::error_code ignored;
    beast::get_lowest_layer(*m_ws).socket().close(ignored);
    // The old stream is kept because handlers of its cancelled operations may still have to run.
    m_left.push_back(std::move(m_ws));
    m_ws = std::make_unique<Ws>(m_io);
    ++m_generation;
    m_out.clear();
    // The old write handler returns before it clears this flag, so without the reset nothing would
    // be written on the new stream.
    m_writing = false;
    m_buffer.consume(m_buffer.size());
    m_url = target;
    m_ticket = redirect.ticket;
    connect();
}

void LoadClient::send(std::string frame)
{
    // A stream allows one write at a time, so a frame that arrives during a write waits. push_back
    // on a deque leaves the front element in place, so the bytes being written stay valid.
    m_out.push_back(std::move(frame));
    if (!m_writing) write();
}

void LoadClient::write()
{
    m_writing = true;
    const std::uint32_t generation = m_generation;
    m_ws->async_write(asio::buffer(m_out.front()), [this, generation](beast::error_code ec, std::size_t) {
        if (generation != m_generation) return;
        m_writing = false;
        if (ec) return fail("write: " + ec.message());
        // Removed only now, because the write was reading from this string.
        m_out.pop_front();
        if (!m_out.empty()) write();
    });
}

void LoadClient::read()
{
    const std::uint32_t generation = m_generation;
    m_ws->async_read(m_buffer, [this, generation](beast::error_code ec, std::size_t) {
        if (generation != m_generation) return;
        if (ec) return fail("read: " + ec.message());
        const auto data = m_buffer.cdata();
        SM message;
        MessageCodec::Failure problem;
        if (!MessageCodec::decode(std::string_view(static_cast<const char*>(data.data()), data.size()), message, problem))
            return fail("bad message from the server: " + problem.reason);
        m_buffer.consume(m_buffer.size());
        onMessage(message);
        // After a redirect the new stream starts its own read loop once its handshake is done;
        // going on here would put a second read on it.
        if (failure.empty() && generation == m_generation) read();
    });
}

void LoadClient::onMessage(const SM& message)
{
    if (const auto* redirect = std::get_if<SM::Redirect>(&message.body)) {
        follow(*redirect);
    } else if (std::holds_alternative<SM::Welcome>(message.body)) {
        if (m_welcomed) return;  // a node it was redirected to; the ticket is on its way
        m_welcomed = true;
        if (m_creates)
            send(MessageCodec::encode(CM{CM::CreateRoom{m_roomName, false, true, 2}}));
        else
            joinWhenBoth();
    } else if (const auto* joined = std::get_if<SM::JoinedRoom>(&message.body)) {
        m_actor = joined->localActor;
        m_roomName = joined->name;
        if (m_creates && m_partner) {
            // The server drew the private room's code: the partner joins by it.
            LoadClient* partner = m_partner;
            asio::post(partner->m_io, [partner, code = joined->name] { partner->roomMade(code); });
        }
        send(MessageCodec::encode(CM{CM::CreateObject{"Player", Vector3{}, Rotation{}, 0, {}}}));
    } else if (const auto* failed = std::get_if<SM::RequestFailed>(&message.body)) {
        // A join by name holds one of the server's guesses until its answer, so a crowd of
        // partners joining in the same instant can find the budget lent out for a moment; a
        // player told to wait tries again, and so does this one, a few times.
        if (failed->request == SM::Request::JoinRoom && failed->code == ReturnCode::TooManyGuesses &&
            !m_ready && m_joinRetries < kJoinRetries) {
            ++m_joinRetries;
            m_timer.expires_after(std::chrono::seconds(1));
            m_timer.async_wait([this](beast::error_code ec) {
                if (ec || !failure.empty()) return;
                send(MessageCodec::encode(CM{CM::JoinRoom{m_roomName}}));
            });
            return;
        }
        return fail("room request failed: " + failed->message);
    } else if (const auto* created = std::get_if<SM::ObjectCreated>(&message.body)) {
        (created->ownerActor == m_actor ? m_myObject : m_partnerObject) = created->objectId;
        if (m_myObject && m_partnerObject) becomeReady();
    } else if (const auto* update = std::get_if<SM::StreamUpdate>(&message.body)) {
        const auto& v = update->values;
        if (update->objectId != m_partnerObject || v.size() != 4 || !std::holds_alternative<std::int32_t>(v[0]) ||
            !std::holds_alternative<std::int32_t>(v[1]) || !std::holds_alternative<std::int32_t>(v[2]))
            return fail("an update that is not the partner's");
        const std::int32_t seq = std::get<std::int32_t>(v[0]);
        const std::int64_t sentAt = (static_cast<std::int64_t>(std::get<std::int32_t>(v[1])) << 32) |
                                    static_cast<std::uint32_t>(std::get<std::int32_t>(v[2]));
        received.fetch_add(1, std::memory_order_relaxed);
        if (seq <= m_lastSeen) {
            ++reordered;
        } else {
            lost += seq - m_lastSeen - 1;
            m_lastSeen = seq;
        }
        latenciesMs.push_back(static_cast<float>(nowNs() - sentAt) / 1e6f);
    } else if (const auto* error = std::get_if<SM::Error>(&message.body)) {
        if (error->fatal) fail("the server closed this connection: " + error->message);
    }
}

void LoadClient::roomMade(const std::string& code)
{
    m_roomName = code;
    m_roomMade = true;
    joinWhenBoth();
}

void LoadClient::joinWhenBoth()
{
    // Called after the welcome and after roomMade(), in whichever order they come; the second call
    // sends the join.
    if (!m_welcomed || !m_roomMade || m_joinSent) return;
    m_joinSent = true;
    send(MessageCodec::encode(CM{CM::JoinRoom{m_roomName}}));
}

void LoadClient::becomeReady()
{
    if (m_ready) return;
    m_ready = true;
    ++m_shared.ready;
    // Start at a random point of the period so that the clients do not all write at once.
    std::mt19937_64 random(std::hash<std::string>{}(m_roomName) + (m_creates ? 1 : 2));
    // The two sides of a room use different seeds. At a period of 50 ms the first tick falls
    // between 0 and just under 50 ms from now.
    m_timer.expires_after(std::chrono::nanoseconds(random() % static_cast<std::uint64_t>(m_period.count())));
    m_timer.async_wait([this](beast::error_code ec) {
        if (!ec) tick();
    });
}

void LoadClient::tick()
{
    if (!failure.empty()) return;
    if (m_shared.sending.load(std::memory_order_relaxed)) {
        const std::int64_t t = nowNs();
        const std::int32_t seq = sent.fetch_add(1, std::memory_order_relaxed) + 1;
        send(MessageCodec::encode(CM{CM::WriteStream{
            m_myObject,
            {seq, static_cast<std::int32_t>(t >> 32), static_cast<std::int32_t>(t & 0xffffffff), kPadding}}}));
        // As the game does, about twice a second: how far it has read the partner's stream.
        m_sinceReadReport += m_period;
        if (m_sinceReadReport >= std::chrono::milliseconds(500)) {
            m_sinceReadReport = {};
            const auto read = static_cast<std::uint32_t>(received.load(std::memory_order_relaxed));
            send(MessageCodec::encode(CM{CM::StreamRead{{{m_partnerObject, read}}}}));
        }
    }
    m_timer.expires_at(m_timer.expiry() + m_period);
    m_timer.async_wait([this](beast::error_code ec) {
        if (!ec) tick();
    });
}
