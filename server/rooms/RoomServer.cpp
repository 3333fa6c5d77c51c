#include "server/rooms/RoomServer.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <vector>

#include "server/rooms/WebSocketSession.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

using PlainSession = WebSocketSession<beast::websocket::stream<RoomServer::Socket>>;
using TlsSession = WebSocketSession<beast::websocket::stream<asio::ssl::stream<RoomServer::Socket>>>;

RoomServer::RoomServer(ServerConfig config, ServerLog log)
    : m_config(std::move(config)), m_log(std::move(log)), m_acceptor(m_io.get_executor()), m_retryTimer(m_io), m_stopTimer(m_io), m_idleTimer(m_io),
      m_host(m_config, m_log, m_io)
{
}

RoomServer::~RoomServer() = default;

bool RoomServer::open(std::string& error)
{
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
    accept();
    sweepIdle();
    return true;
}

void RoomServer::sweepIdle()
{
    const auto period = std::max<std::chrono::milliseconds>(m_config.idleTimeout / 8, std::chrono::milliseconds(20));
    m_idleTimer.expires_after(period);
    m_idleTimer.async_wait([this](boost::system::error_code ec) {
        if (ec || m_stopping) return;
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<SessionBase>> live;
        live.reserve(m_sessions.size());
        for (auto& [id, weak] : m_sessions)
            if (auto s = weak.lock()) live.push_back(std::move(s));
        for (auto& s : live) s->checkIdle(now);
        sweepIdle();
    });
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
        // Usually out of file descriptors: wait a moment instead of spinning.
        m_log.error("accept failed: " + ec.message());
        m_retryTimer.expires_after(std::chrono::milliseconds(100));
        m_retryTimer.async_wait([this](boost::system::error_code e) {
            if (!e && !m_stopping) accept();
        });
        return;
    }
    std::string remote = "?";
    boost::system::error_code endpointError;
    const tcp::endpoint peer = socket.remote_endpoint(endpointError);
    if (!endpointError) remote = peer.address().to_string() + ":" + std::to_string(peer.port());
    if (m_sessions.size() >= m_config.maxConnections) {
        m_log.error("refusing a connection from " + remote + ": " + std::to_string(m_sessions.size()) +
                    " connections already");
        socket.close(endpointError);
        return accept();
    }
    socket.set_option(tcp::no_delay(true), endpointError);
    const std::uint64_t id = m_nextId++;
    auto done = [this](std::uint64_t finished) { sessionFinished(finished); };
    std::shared_ptr<SessionBase> session;
    if (m_tls)
        session = std::make_shared<TlsSession>(id, remote, m_host, m_config, m_log, done, std::move(socket), *m_tls);
    else
        session = std::make_shared<PlainSession>(id, remote, m_host, m_config, m_log, done, std::move(socket));
    m_sessions.emplace(id, session);
    session->start();
    accept();
}

void RoomServer::sessionFinished(std::uint64_t id)
{
    m_sessions.erase(id);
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
    if (m_signals) m_signals->cancel();
    std::vector<std::shared_ptr<SessionBase>> live;
    for (auto& [id, weak] : m_sessions)
        if (auto s = weak.lock()) live.push_back(std::move(s));
    for (auto& s : live) s->shutdown();
    if (m_sessions.empty()) {
        m_io.stop();
        return;
    }
    m_stopTimer.expires_after(m_config.shutdownGrace);
    m_stopTimer.async_wait([this](boost::system::error_code e) {
        if (e) return;
        for (auto& [id, weak] : m_sessions)
            if (auto s = weak.lock()) s->drop();
        m_io.stop();
    });
}
