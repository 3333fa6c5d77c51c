#include "server/backend/HttpServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The connections and requests in flight of each peer address.
class AddressTable {
public:
    struct Counts {
        int connections = 0;
        int inFlight = 0;
    };
    // Counts a new connection; the reason (and nothing counted) when a cap is reached.
    std::optional<HttpRefusal> admit(const std::string& address, int perAddress, int total)
    {
        std::lock_guard lock(m_mutex);
        if (total > 0 && m_total >= total) return HttpRefusal::ServerFull;
        Counts& c = m_counts[address];
        if (perAddress > 0 && c.connections >= perAddress) return HttpRefusal::TooManyConnections;
        ++c.connections;
        ++m_total;
        return std::nullopt;
    }
    void leave(const std::string& address)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_counts.find(address);
        if (it == m_counts.end()) return;
        --m_total;
        if (--it->second.connections <= 0 && it->second.inFlight <= 0) m_counts.erase(it);
    }
    bool startRequest(const std::string& address, int cap)
    {
        std::lock_guard lock(m_mutex);
        Counts& c = m_counts[address];
        if (cap > 0 && c.inFlight >= cap) return false;
        ++c.inFlight;
        ++m_inFlight;
        return true;
    }
    void endRequest(const std::string& address)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_counts.find(address);
        if (it == m_counts.end()) return;
        --it->second.inFlight;
        --m_inFlight;
    }
    int inFlight()
    {
        std::lock_guard lock(m_mutex);
        return m_inFlight;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, Counts> m_counts;
    int m_total = 0;
    int m_inFlight = 0;
};

}  // namespace

struct HttpServer::Impl {
    HttpServerSettings settings;
    Handle handle;
    Refuse refuse;
    // Before the loop: sessions still in it when it is destroyed count themselves out here.
    AddressTable addresses;
    std::optional<asio::ssl::context> tls;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::atomic<bool> stopping{false};
    int port = 0;

    explicit Impl(HttpServerSettings s, Handle h, Refuse r)
        : settings(std::move(s)), handle(std::move(h)), refuse(std::move(r)), io(std::max(1, settings.threads))
    {
    }
    void accept();
    void drain(std::shared_ptr<asio::steady_timer> timer, std::chrono::steady_clock::time_point giveUp);
};

namespace {

template <class Stream>
beast::tcp_stream& lowest(Stream& s)
{
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>)
        return s;
    else
        return beast::get_lowest_layer(s);
}

// One client connection: requests read one after another, each answered before the next is read.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    template <class... Args>
    Session(HttpServer::Impl& server, std::string address, std::optional<HttpRefusal> refusal, Args&&... args)
        : m_server(server), m_stream(std::forward<Args>(args)...), m_address(std::move(address)), m_refusal(refusal)
    {
    }
    ~Session()
    {
        if (!m_refusal) m_server.addresses.leave(m_address);
    }

    void start()
    {
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            begin();
        } else {
            lowest(m_stream).expires_after(m_server.settings.bodyTimeout);
            m_stream.async_handshake(asio::ssl::stream_base::server,
                                     [self = this->shared_from_this()](beast::error_code ec) {
                                         if (!ec) self->begin();
                                     });
        }
    }

private:
    void begin()
    {
        if (m_refusal) {
            // Over a cap: the one answer is the refusal, then the connection closes.
            HttpResponse res;
            m_server.refuse(*m_refusal, std::string(), res);
            write(res, 11, false);
            return;
        }
        readHead();
    }

    void readHead()
    {
        m_parser.emplace();
        m_parser->body_limit(m_server.settings.maxBodyBytes);
        m_parser->header_limit(16 * 1024);
        lowest(m_stream).expires_after(m_server.settings.headTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec)
    {
        if (ec) return failed(ec);
        const auto& head = m_parser->get();
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            if (m_parser->content_length() && *m_parser->content_length() > m_server.settings.maxBodyBytes)
                return refuseNow(HttpRefusal::BodyTooLarge);
            auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, head.version());
            http::async_write(m_stream, *cont, [self = this->shared_from_this(), cont](beast::error_code e, std::size_t) {
                if (e) return;
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody()
    {
        lowest(m_stream).expires_after(m_server.settings.bodyTimeout);
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onRequest(ec); });
    }

    void failed(beast::error_code ec)
    {
        if (ec == http::error::body_limit) return refuseNow(HttpRefusal::BodyTooLarge);
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
            ec == asio::ssl::error::stream_truncated)
            return;  // the client left, or was too slow: the socket closes with this session
        if (ec.category() == beast::error_code(http::error::end_of_stream).category())
            return refuseNow(HttpRefusal::BadRequest);
    }

    void refuseNow(HttpRefusal why)
    {
        HttpResponse res;
        std::string origin;
        // The fields read so far are in the message even when the head failed its checks.
        if (m_parser) origin = std::string(m_parser->get()[http::field::origin]);
        m_server.refuse(why, origin, res);
        write(res, 11, false);
    }

    void onRequest(beast::error_code ec)
    {
        if (ec) return failed(ec);
        auto message = m_parser->release();
        HttpRequest req;
        req.method = std::string(message.method_string());
        const std::string target(message.target());
        const auto q = target.find('?');
        req.path = target.substr(0, q);
        if (q != std::string::npos) parseUrlFields(target.substr(q + 1), req.params);
        for (const auto& field : message) req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        req.body = std::move(message.body());
        const std::string type = req.get_header_value("Content-Type");
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0) parseUrlFields(req.body, req.params);
        req.remote_addr = m_address;
        beast::error_code local;
        const auto here = lowest(m_stream).socket().local_endpoint(local);
        if (!local) {
            req.local_addr = here.address().to_string();
            req.local_port = here.port();
        }
        HttpResponse res;
        if (!m_server.addresses.startRequest(m_address, m_server.settings.maxInFlightPerAddress)) {
            m_server.refuse(HttpRefusal::TooManyInFlight, req.get_header_value("Origin"), res);
        } else {
            try {
                m_server.handle(req, res);
            } catch (...) {
                res = HttpResponse{};
                res.status = 500;
            }
            m_server.addresses.endRequest(m_address);
        }
        const bool keep = message.keep_alive() && !m_server.stopping.load();
        write(res, message.version(), keep);
    }

    void write(const HttpResponse& res, unsigned version, bool keep)
    {
        auto out = std::make_shared<http::response<http::string_body>>();
        out->version(version);
        out->result(static_cast<unsigned>(res.status <= 0 ? 500 : res.status));
        for (const auto& [name, value] : res.headers) out->insert(name, value);
        out->body() = res.body;
        out->keep_alive(keep);
        out->prepare_payload();
        lowest(m_stream).expires_after(m_server.settings.bodyTimeout);
        http::async_write(m_stream, *out, [self = this->shared_from_this(), out, keep](beast::error_code ec, std::size_t) {
            if (ec) return;
            if (keep)
                self->readHead();
            else
                self->close();
        });
    }

    void close()
    {
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            beast::error_code ec;
            m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        } else {
            lowest(m_stream).expires_after(std::chrono::seconds(2));
            m_stream.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        }
    }

    HttpServer::Impl& m_server;
    Stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::string m_address;
    std::optional<HttpRefusal> m_refusal;
};

}  // namespace

void HttpServer::Impl::accept()
{
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || stopping.load()) return;
        if (!ec) {
            beast::error_code opt;
            // Answers leave at once: with Nagle's algorithm, a kept-open connection waits for
            // the peer's delayed acknowledgement on every request.
            socket.set_option(tcp::no_delay(true), opt);
            const auto peer = socket.remote_endpoint(opt);
            std::string address = opt ? std::string("unknown") : peer.address().to_string();
            const auto refusal = addresses.admit(address, settings.maxConnectionsPerAddress, settings.maxConnections);
            if (tls)
                std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, std::move(address), refusal,
                                                                                  std::move(socket), *tls)
                    ->start();
            else
                std::make_shared<Session<beast::tcp_stream>>(*this, std::move(address), refusal, std::move(socket))->start();
        } else if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space) {
            // Out of file descriptors: wait a moment rather than spin on the full queue.
            auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(50));
            timer->async_wait([this, timer](beast::error_code) { accept(); });
            return;
        }
        accept();
    });
}

void HttpServer::Impl::drain(std::shared_ptr<asio::steady_timer> timer, std::chrono::steady_clock::time_point giveUp)
{
    if (addresses.inFlight() == 0 || std::chrono::steady_clock::now() >= giveUp) {
        io.stop();
        return;
    }
    timer->expires_after(std::chrono::milliseconds(20));
    timer->async_wait([this, timer, giveUp](beast::error_code) { drain(timer, giveUp); });
}

HttpServer::HttpServer(HttpServerSettings settings, Handle handle, Refuse refuse)
    : m_impl(std::make_unique<Impl>(std::move(settings), std::move(handle), std::move(refuse)))
{
}

HttpServer::~HttpServer() = default;

int HttpServer::port() const { return m_impl->port; }

bool HttpServer::open(std::string& error)
{
    Impl& s = *m_impl;
    if (!s.settings.tlsCertFile.empty()) {
        s.tls.emplace(asio::ssl::context::tls_server);
        s.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                           asio::ssl::context::single_dh_use | asio::ssl::context::no_compression);
        SSL_CTX* ctx = s.tls->native_handle();
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        // TLS 1.2: only ECDHE key exchange with AEAD ciphers; TLS 1.3's suites are all of that kind.
        SSL_CTX_set_cipher_list(ctx,
                                "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
        SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
        beast::error_code ec;
        s.tls->use_certificate_chain_file(s.settings.tlsCertFile, ec);
        if (!ec) s.tls->use_private_key_file(s.settings.tlsKeyFile, asio::ssl::context::pem, ec);
        if (ec || SSL_CTX_check_private_key(ctx) != 1) {
            error = "cannot use the TLS certificate " + s.settings.tlsCertFile + " with its key " + s.settings.tlsKeyFile;
            return false;
        }
    }
    beast::error_code ec;
    const auto address = asio::ip::make_address(s.settings.host, ec);
    if (ec) {
        // A host name: the first address it resolves to.
        tcp::resolver resolver(s.io);
        auto found = resolver.resolve(s.settings.host, std::to_string(s.settings.port), ec);
        if (ec || found.empty()) {
            error = "cannot listen on " + s.settings.host + ": not an address of this machine";
            return false;
        }
        s.acceptor.open(found.begin()->endpoint().protocol(), ec);
        if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) s.acceptor.bind(found.begin()->endpoint(), ec);
    } else {
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(s.settings.port));
        s.acceptor.open(endpoint.protocol(), ec);
        if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) s.acceptor.bind(endpoint, ec);
    }
    if (!ec) s.acceptor.listen(s.settings.backlog, ec);
    if (ec) {
        error = "cannot listen on " + s.settings.host + ":" + std::to_string(s.settings.port) +
                " (in use, or not an address of this machine)";
        return false;
    }
    s.port = s.acceptor.local_endpoint().port();
    return true;
}

void HttpServer::run()
{
    Impl& s = *m_impl;
    s.accept();
    std::vector<std::thread> others;
    for (int i = 1; i < s.settings.threads; ++i) others.emplace_back([&s] { s.io.run(); });
    s.io.run();
    for (auto& t : others) t.join();
}

void HttpServer::stop()
{
    Impl& s = *m_impl;
    asio::post(s.io, [&s] {
        if (s.stopping.exchange(true)) return;
        beast::error_code ec;
        s.acceptor.close(ec);
        auto timer = std::make_shared<asio::steady_timer>(s.io);
        s.drain(timer, std::chrono::steady_clock::now() + std::chrono::seconds(5));
    });
}
