/*
 * Serves one report text over HTTP, one request per connection. accept() takes connections one
 * after another and hands each to a Scrape, which reads a request, answers it and closes. A Scrape
 * has no owner besides the handlers of its pending operations, so it is freed once the last of
 * them is done. The count of open scrapes is shared by pointer, so it stays valid for a Scrape
 * that outlives the endpoint.
 */
#include "server/rooms/MetricsEndpoint.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// Scrapes answered at once; a scraper needs one, more is someone knocking.
constexpr std::size_t kMaxOpen = 8;

struct Scrape : std::enable_shared_from_this<Scrape> {
    Scrape(tcp::socket s, std::function<std::string()> r, std::shared_ptr<std::size_t> o,
           std::shared_ptr<const std::string> t)
        : socket(std::move(s)), timer(socket.get_executor()), report(std::move(r)), open(std::move(o)), token(std::move(t))
    {
        // Given back in the destructor, so the place is freed on whichever path the scrape ends.
        ++*open;
    }
    ~Scrape() { --*open; }

    void start()
    {
        // One deadline covers both the read and the write. When it passes, closing the socket
        // makes the pending operation fail, and that handler ends the scrape.
        timer.expires_after(std::chrono::seconds(5));
        timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->socket.close(ec);
        });
        // A larger header, or a request with a body, makes the read fail, and the connection
        // closes without an answer.
        parser.header_limit(8 * 1024);
        parser.body_limit(0);
        http::async_read(socket, buffer, parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->end();
            self->answer();
        });
    }

    void answer()
    {
        const auto& request = parser.get();
        const bool found = request.method() == http::verb::get && request.target() == "/metrics";
        // Checked ahead of the path's result, so a client without the token gets 401 for every
        // path and report() is not run for it. A missing header reads as empty text and fails the
        // comparison.
        const bool allowed = token->empty() || sameText(request[http::field::authorization], "Bearer " + *token);
        if (!allowed) {
            response.result(http::status::unauthorized);
            response.version(11);
            response.set(http::field::server, "tavo-rooms");
            response.set(http::field::www_authenticate, "Bearer");
            response.set(http::field::connection, "close");
            response.body() = "a bearer token is needed\n";
            response.prepare_payload();
            http::async_write(socket, response, [self = shared_from_this()](beast::error_code, std::size_t) { self->end(); });
            return;
        }
        response.result(found ? http::status::ok : http::status::not_found);
        response.version(11);
        response.set(http::field::server, "tavo-rooms");
        response.set(http::field::content_type, found ? "text/plain; version=0.0.4; charset=utf-8" : "text/plain");
        response.set(http::field::connection, "close");
        response.body() = found ? report() : "not found; the metrics are at /metrics\n";
        response.prepare_payload();
        http::async_write(socket, response, [self = shared_from_this()](beast::error_code, std::size_t) { self->end(); });
    }

    // Compares in a time that does not depend on where the texts first differ.
    static bool sameText(beast::string_view a, const std::string& b)
    {
        // If a were b plus one more character, the loop would see no difference, so unequal
        // lengths are marked here first. The loop only ever adds bits to diff.
        unsigned char diff = a.size() == b.size() ? 0 : 1;
        for (std::size_t i = 0; i < b.size(); ++i)
            diff |= static_cast<unsigned char>(b[i] ^ (i < a.size() ? a[i] : 0));
        return diff == 0;
    }

    void end()
    {
        beast::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        // Without this the timer's handler would keep the finished scrape, and its place among
        // kMaxOpen, until the five seconds were over.
        timer.cancel();
    }

    // Stays declared before timer, which is built from this socket's executor.
    tcp::socket socket;
    asio::steady_timer timer;
    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    // A member because async_write only refers to it; the handler's self keeps it alive until the
    // write is over.
    http::response<http::string_body> response;
    std::function<std::string()> report;
    std::shared_ptr<std::size_t> open;
    std::shared_ptr<const std::string> token;
};
}  // namespace

MetricsEndpoint::MetricsEndpoint(asio::io_context& io, std::function<std::string()> report, std::string token)
    : m_report(std::move(report)), m_token(std::make_shared<const std::string>(std::move(token))), m_acceptor(io), m_retry(io)
{
}

bool MetricsEndpoint::open(const std::string& host, unsigned short port, std::string& error)
{
    beast::error_code ec;
    // Takes numeric addresses only; a host name is refused, not looked up.
    const auto address = asio::ip::make_address(host, ec);
    if (ec) {
        error = "not an IP address for the metrics: " + host;
        return false;
    }
    const tcp::endpoint endpoint(address, port);
    m_acceptor.open(endpoint.protocol(), ec);
    // Each step runs only if those before it succeeded, so ec keeps the first failure for the
    // message.
    if (!ec) m_acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) m_acceptor.bind(endpoint, ec);
    if (!ec) m_acceptor.listen(16, ec);
    if (ec) {
        error = "cannot listen for metrics on " + host + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    // Read back from the socket, since with port 0 the number is known only after bind.
    m_port = m_acceptor.local_endpoint().port();
    accept();
    return true;
}

// Stops new connections only; scrapes under way finish by themselves or at their deadline.
void MetricsEndpoint::close()
{
    beast::error_code ignored;
    m_acceptor.close(ignored);
    m_retry.cancel();
}

void MetricsEndpoint::accept()
{
    m_acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // An accept that completed just before close() can still arrive without an error, and
        // is_open() catches that one.
        if (ec == asio::error::operation_aborted || !m_acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors, most likely: try again in a moment instead of spinning.
            m_retry.expires_after(std::chrono::milliseconds(200));
            m_retry.async_wait([this](beast::error_code e) {
                if (!e) accept();
            });
            return;
        }
        // Past the limit the socket is not moved away, so it closes when this handler returns and
        // the client gets no answer.
        if (*m_open < kMaxOpen) std::make_shared<Scrape>(std::move(socket), m_report, m_open, m_token)->start();
        accept();
    });
}
