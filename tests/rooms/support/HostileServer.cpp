/*
 * Plays one scripted WebSocket peer on a thread of its own. The constructor binds a loopback port
 * and starts serve(), which handles a single connection with blocking calls; the destructor shuts
 * the sockets down so that those calls return and the thread can be joined. The two threads share
 * the socket descriptor and the hang-up flag as atomics.
 */
#include "support/HostileServer.h"

#include <sys/socket.h>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

HostileServer::HostileServer(std::vector<Frame> script)
    : m_script(std::move(script)), m_acceptor(m_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
{
    // The acceptor was bound to port 0, so the system picked a free port; url() needs the real
    // number.
    m_port = m_acceptor.local_endpoint().port();
    m_thread = std::thread([this] { serve(); });
}

HostileServer::~HostileServer()
{
    // Unblocks the server thread wherever it waits.
    const int fd = m_socket.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    ::shutdown(m_acceptor.native_handle(), SHUT_RDWR);
    m_thread.join();
}

void HostileServer::serve()
{
    beast::error_code ec;
    tcp::socket socket(m_io);
    m_acceptor.accept(socket, ec);
    if (ec) return;
    // Published before the move below, which keeps the same descriptor, so the destructor can
    // reach a blocked read.
    m_socket = socket.native_handle();
    beast::websocket::stream<tcp::socket> ws(std::move(socket));
    ws.accept(ec);
    if (ec) return;
    beast::flat_buffer buffer;
    ws.read(buffer, ec);  // the hello
    if (ec) return;
    for (const Frame& f : m_script) {
        if (f.waitForClient) {
            buffer.consume(buffer.size());
            ws.read(buffer, ec);
            if (ec) return;
            continue;
        }
        ws.text(f.text);
        ws.write(asio::buffer(f.bytes), ec);
        if (ec) return;
    }
    while (!ec) {
        buffer.consume(buffer.size());
        ws.read(buffer, ec);
    }
    m_hungUp = true;
}
