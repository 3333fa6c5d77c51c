#include "server/rooms/RoomServer.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <boost/asio/post.hpp>
#include <sstream>
#include <vector>

#include "server/rooms/WebSocketSession.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

using PlainSession = WebSocketSession<beast::websocket::stream<OrderedWriteSocket>>;
using TlsSession = WebSocketSession<beast::websocket::stream<asio::ssl::stream<RoomServer::Socket>>>;

namespace {
// Descriptors kept free beside the connections: refusals being answered, the listeners, the
// metrics scrapes, log files and the like.
constexpr std::size_t kSpareDescriptors = 128;
constexpr std::size_t kDefaultMaxConnections = 20000;

// Each connection's idle check comes about eight times per idle time-out, spread over ticks of
// at most 20 ms.
std::chrono::milliseconds idleRound(const ServerConfig& config)
{
    return std::max<std::chrono::milliseconds>(config.idleTimeout / 8, std::chrono::milliseconds(20));
}
constexpr std::chrono::milliseconds kIdleTick{20};
}  // namespace

RoomServer::RoomServer(ServerConfig config, ServerLog log)
    : m_config(std::move(config)), m_log(std::move(log)), m_acceptor(m_io.get_executor()), m_retryTimer(m_io),
      m_stopTimer(m_io), m_idleTimer(m_io), m_addresses(m_config.guessesPerAddress, m_config.guessWindow),
      m_host(m_config, m_log, m_io, m_addresses, m_metrics), m_sweep(idleRound(m_config), kIdleTick)
{
}

// Keeps --max-connections clearly below the descriptor limit, so that accept never runs out
// of descriptors and every connection over a cap can still be answered.
bool RoomServer::settleConnectionCap(std::string& error)
{
    rlimit limit{};
    std::size_t descriptors = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0)
        descriptors = limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t reserve = m_config.maxRefusalsInFlight + kSpareDescriptors;
    if (descriptors <= reserve + 16) {
        error = "the descriptor limit (" + std::to_string(descriptors) + ") is too low: raise ulimit -n";
        return false;
    }
    const std::size_t fits = descriptors - reserve;
    if (m_config.maxConnections == 0) {
        m_config.maxConnections = std::min(kDefaultMaxConnections, fits);
    } else if (m_config.maxConnections > fits) {
        m_log.error("--max-connections " + std::to_string(m_config.maxConnections) + " does not fit the descriptor limit " +
                    std::to_string(descriptors) + "; using " + std::to_string(fits));
        m_config.maxConnections = fits;
    }
    m_log.info("descriptor limit " + std::to_string(descriptors) + ", at most " + std::to_string(m_config.maxConnections) +
               " connections, " + std::to_string(m_config.maxConnectionsPerAddress) + " per address");
    return true;
}


RoomServer::~RoomServer() = default;

bool RoomServer::openDirectory(std::string& error)
{
    ClusterSettings settings;
    if (!RedisUrl::parse(m_config.redisUrl, settings.redis)) {
        error = "--redis wants redis://[:PASSWORD@]HOST[:PORT][/DB]";
        return false;
    }
    if (!m_config.redisPasswordFile.empty()) {
        std::ifstream in(m_config.redisPasswordFile);
        std::string password;
        if (!in || !std::getline(in, password) || password.empty()) {
            error = "cannot read a password from the first line of " + m_config.redisPasswordFile;
            return false;
        }
        if (!password.empty() && password.back() == '\r') password.pop_back();
        settings.redis.password = password;
    }
    settings.publicUrl = m_config.publicUrl;
    if (settings.publicUrl.empty()) {
        boost::system::error_code ec;
        const auto address = asio::ip::make_address(m_config.listenHost, ec);
        if (ec || address.is_unspecified()) {
            error = "--redis needs --public-url when listening on every address";
            return false;
        }
        const std::string host = address.is_v6() ? "[" + m_config.listenHost + "]" : m_config.listenHost;
        settings.publicUrl = (m_tls ? "wss://" : "ws://") + host + ":" + std::to_string(m_port) + "/";
    }
    settings.nodeTtl = m_config.nodeTtl;
    settings.heartbeat = std::max(std::chrono::milliseconds(100), m_config.nodeTtl / 5);
    m_directory = std::make_unique<ClusterDirectory>(settings, m_io, m_log);
    m_host.setDirectory(m_directory.get());
    m_directory->start();
    return true;
}

bool RoomServer::open(std::string& error)
{
    if (!settleConnectionCap(error)) return false;
    if (m_config.useTls()) {
        if (m_config.tlsCertFile.empty() || m_config.tlsKeyFile.empty()) {
            error = "TLS needs both --tls-cert and --tls-key";
            return false;
        }
        m_tls.emplace(asio::ssl::context::tls_server);
        m_tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                           asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
        boost::system::error_code ec;
        m_tls->use_certificate_chain_file(m_config.tlsCertFile, ec);
        if (ec) {
            error = "cannot load the TLS certificate chain " + m_config.tlsCertFile + ": " + ec.message();
            return false;
        }
        m_tls->use_private_key_file(m_config.tlsKeyFile, asio::ssl::context::pem, ec);
        if (ec) {
            error = "cannot load the TLS private key " + m_config.tlsKeyFile + ": " + ec.message();
            return false;
        }
    }
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(m_config.listenHost, ec);
    if (ec) {
        error = "not an IP address: " + m_config.listenHost;
        return false;
    }
    const tcp::endpoint endpoint(address, m_config.listenPort);
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec) m_acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) m_acceptor.bind(endpoint, ec);
    if (!ec) m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + m_config.listenHost + ":" + std::to_string(m_config.listenPort) + ": " + ec.message();
        return false;
    }
    m_port = m_acceptor.local_endpoint().port();
    m_log.info("listening on " + m_config.listenHost + ":" + std::to_string(m_port) + " for region " + m_config.region +
               (m_tls ? " with TLS" : " without TLS"));
    if (!m_config.metricsHost.empty()) {
        m_metricsEndpoint.emplace(m_io, [this] { return metricsText(); });
        if (!m_metricsEndpoint->open(m_config.metricsHost, m_config.metricsPort, error)) return false;
        m_log.info("metrics on http://" + m_config.metricsHost + ":" + std::to_string(m_metricsEndpoint->port()) + "/metrics");
    }
    if (!m_config.redisUrl.empty() && !openDirectory(error)) return false;
    m_rateSampleAt = std::chrono::steady_clock::now();
    m_host.start();
    accept();
    sweepIdle();
    return true;
}

std::string RoomServer::metricsText() const
{
    std::ostringstream out;
    const auto metric = [&out](const char* type, const char* name, const char* help, auto value) {
        out << "# HELP tavo_rooms_" << name << ' ' << help << "\n# TYPE tavo_rooms_" << name << ' ' << type
            << "\ntavo_rooms_" << name << ' ' << value << '\n';
    };
    metric("gauge", "rooms", "Rooms that exist now.", m_host.roomCount());
    if (m_directory)
        metric("gauge", "directory_up", "1 while the shared directory in Redis is reachable.", m_directory->up() ? 1 : 0);
    metric("gauge", "connections", "Open connections, those being refused included.", m_sessions.size());
    metric("gauge", "connections_handshaking", "Connections not yet welcomed.", m_handshaking);
    metric("gauge", "players", "Upgraded connections the room logic knows.", m_host.playerCount());
    metric("gauge", "addresses", "Network addresses the server keeps limits for.", m_addresses.size());
    metric("gauge", "max_connections", "The connection cap in force.", m_config.maxConnections);
    metric("gauge", "messages_in_per_second", "Client messages read over the last second.", m_metrics.messagesInPerSecond);
    metric("gauge", "messages_out_per_second", "Messages written to clients over the last second.",
           m_metrics.messagesOutPerSecond);
    metric("counter", "messages_in_total", "Client messages read.", m_metrics.messagesIn);
    metric("counter", "messages_out_total", "Messages written to clients.", m_metrics.messagesOut);
    metric("counter", "queue_drops_total", "Connections dropped because they did not keep up with their messages.",
           m_metrics.queueDrops);
    metric("counter", "accept_errors_total", "Failed accepts (out of descriptors, mostly).", m_metrics.acceptErrors);
    metric("counter", "rooms_expired_total", "Private rooms closed because nobody joined them in time.",
           m_metrics.roomsExpired);
    out << "# HELP tavo_rooms_refusals_total Connections and requests refused, by reason.\n"
           "# TYPE tavo_rooms_refusals_total counter\n";
    for (std::size_t i = 0; i < m_metrics.refusals.size(); ++i)
        out << "tavo_rooms_refusals_total{reason=\"" << ServerMetrics::name(static_cast<ServerMetrics::Refusal>(i))
            << "\"} " << m_metrics.refusals[i] << '\n';
    return out.str();
}


void RoomServer::sweepIdle()
{
    m_idleTimer.expires_after(m_sweep.tickInterval());
    m_idleTimer.async_wait([this](boost::system::error_code ec) {
        if (ec || m_stopping) return;
        const auto now = std::chrono::steady_clock::now();
        sampleRates(now);
        m_sweep.tick(now);
        sweepIdle();
    });
}

void RoomServer::sampleRates(std::chrono::steady_clock::time_point now)
{
    if (now - m_rateSampleAt < std::chrono::seconds(1)) return;
    const double elapsed = std::chrono::duration<double>(now - m_rateSampleAt).count();
    m_metrics.messagesInPerSecond = static_cast<double>(m_metrics.messagesIn - m_rateSampleIn) / elapsed;
    m_metrics.messagesOutPerSecond = static_cast<double>(m_metrics.messagesOut - m_rateSampleOut) / elapsed;
    m_rateSampleIn = m_metrics.messagesIn;
    m_rateSampleOut = m_metrics.messagesOut;
    m_rateSampleAt = now;
}

void RoomServer::stopOnSignals()
{
    m_signals.emplace(m_io, SIGINT, SIGTERM);
    m_signals->async_wait([this](boost::system::error_code ec, int) {
        if (!ec) beginStop();
    });
}

void RoomServer::run()
{
    m_io.run();
}

void RoomServer::stop()
{
    asio::post(m_io, [this] { beginStop(); });
}

void RoomServer::accept()
{
    m_acceptor.async_accept([this](boost::system::error_code ec, Socket socket) {
        onAccept(ec, std::move(socket));
    });
}

void RoomServer::onAccept(boost::system::error_code ec, Socket socket)
{
    if (m_stopping) return;
    if (ec) {
        // Usually out of descriptors: back off (10 ms, doubling to a second) instead of spinning,
        // and say so once a second at most.
        ++m_metrics.acceptErrors;
        m_acceptBackoff = std::clamp(m_acceptBackoff * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastAcceptErrorLog >= std::chrono::seconds(1)) {
            m_log.error("accept failed: " + ec.message() + " (" +
                        std::to_string(m_metrics.acceptErrors - m_acceptErrorsLogged) + " times); waiting " +
                        std::to_string(m_acceptBackoff.count()) + " ms");
            m_lastAcceptErrorLog = now;
            m_acceptErrorsLogged = m_metrics.acceptErrors;
        }
        m_retryTimer.expires_after(m_acceptBackoff);
        m_retryTimer.async_wait([this](boost::system::error_code e) {
            if (!e && !m_stopping) accept();
        });
        return;
    }
    m_acceptBackoff = std::chrono::milliseconds(0);
    boost::system::error_code endpointError;
    const tcp::endpoint peer = socket.remote_endpoint(endpointError);
    if (endpointError) {
        socket.close(endpointError);
        return accept();
    }
    const std::string remote = peer.address().to_string() + ":" + std::to_string(peer.port());
    AddressEntry& address = m_addresses.entry(AddressBook::keyOf(peer.address()), std::chrono::steady_clock::now());
    std::string refusal = refusalFor(address);
    if (!refusal.empty() && m_refusing >= m_config.maxRefusalsInFlight) {
        // Too many refusals under way to answer this one too: a closed socket is still an answer.
        socket.close(endpointError);
        return accept();
    }
    socket.set_option(tcp::no_delay(true), endpointError);
    const std::uint64_t id = m_nextId++;
    const PlainSession::Context context{m_host, m_config, m_log, *this, m_metrics};
    std::shared_ptr<SessionBase> session;
    if (m_tls)
        session = std::make_shared<TlsSession>(id, remote, TlsSession::Context{m_host, m_config, m_log, *this, m_metrics},
                                               address, refusal, std::move(socket), *m_tls);
    else
        session = std::make_shared<PlainSession>(id, remote, context, address, refusal, std::move(socket));
    SessionSlot slot{session, &address, m_sweep.add(id, session), true, !refusal.empty()};
    if (slot.refusing) {
        ++m_refusing;
    } else {
        ++address.connections;
        ++address.handshaking;
        ++m_handshaking;
    }
    m_sessions.emplace(id, slot);
    session->start();
    accept();
}

std::string RoomServer::refusalFor(const AddressEntry& address)
{
    using Refusal = ServerMetrics::Refusal;
    if (m_sessions.size() - m_refusing >= m_config.maxConnections) {
        m_metrics.refuse(Refusal::ServerFull);
        return "the server is full; try again later";
    }
    if (address.connections >= m_config.maxConnectionsPerAddress) {
        m_metrics.refuse(Refusal::AddressConnections);
        return "too many connections from this network address";
    }
    if (address.handshaking >= m_config.maxHandshakesPerAddress) {
        m_metrics.refuse(Refusal::AddressHandshakes);
        return "too many connections from this network address are still connecting";
    }
    return {};
}

void RoomServer::sessionGreeted(std::uint64_t id)
{
    auto it = m_sessions.find(id);
    if (it == m_sessions.end() || !it->second.handshaking || it->second.refusing) return;
    it->second.handshaking = false;
    --it->second.address->handshaking;
    --m_handshaking;
}

void RoomServer::sessionFinished(std::uint64_t id)
{
    auto it = m_sessions.find(id);
    if (it != m_sessions.end()) {
        SessionSlot& slot = it->second;
        if (slot.refusing) {
            --m_refusing;
        } else {
            --slot.address->connections;
            if (slot.handshaking) {
                --slot.address->handshaking;
                --m_handshaking;
            }
        }
        m_sweep.remove(slot.sweepPlace, [this](std::uint64_t moved, std::size_t place) {
            const auto other = m_sessions.find(moved);
            if (other != m_sessions.end()) other->second.sweepPlace = place;
        });
        m_sessions.erase(it);
    }
    if (m_stopping && m_sessions.empty()) m_io.stop();
}

void RoomServer::beginStop()
{
    if (m_stopping) return;
    m_stopping = true;
    m_log.info("stopping; saying goodbye to " + std::to_string(m_sessions.size()) + " connections");
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
    m_retryTimer.cancel();
    m_idleTimer.cancel();
    m_host.stop();
    if (m_directory) m_directory->stop();
    if (m_metricsEndpoint) m_metricsEndpoint->close();
    if (m_signals) m_signals->cancel();
    std::vector<std::shared_ptr<SessionBase>> live;
    for (auto& [id, slot] : m_sessions)
        if (auto s = slot.session.lock()) live.push_back(std::move(s));
    for (auto& s : live) s->shutdown();
    if (m_sessions.empty()) {
        m_io.stop();
        return;
    }
    m_stopTimer.expires_after(m_config.shutdownGrace);
    m_stopTimer.async_wait([this](boost::system::error_code e) {
        if (e) return;
        for (auto& [id, slot] : m_sessions)
            if (auto s = slot.session.lock()) s->drop();
        m_io.stop();
    });
}
