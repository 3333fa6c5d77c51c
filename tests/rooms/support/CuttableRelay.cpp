/*
 * Forwards TCP bytes between clients and one fixed loopback port, with the socket work done on a
 * single thread that runs the io_context. Each accepted client gets a second socket to the target,
 * and two independent read-then-write loops carry the bytes, one per direction. Calls from other
 * threads post a handler to the relay's thread and wait on a promise until it has run. A relayed
 * pair is kept alive by its own pending handlers; the relay holds weak pointers to find it, and
 * strong ones only once it is abandoned.
 */
#include "support/CuttableRelay.h"
#include "support/LoopbackListener.h"

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <future>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// One relayed connection: the client's socket and the one to the server, each copied into
// the other until either side ends.
struct CuttableRelay::Pair : std::enable_shared_from_this<Pair> {
    explicit Pair(asio::io_context& io) : client(io), server(io) {}
    tcp::socket client;
    tcp::socket server;
    std::array<char, 16384> up{};
    std::array<char, 16384> down{};
    bool abandoned = false;  // no longer relayed; what is still open is held, unread

    void close()
    {
        boost::system::error_code ec;
        client.close(ec);
        server.close(ec);
    }
    // The next read starts only after the whole write, so the buffer is never overwritten while
    // being sent. Holding self keeps the referenced sockets and buffer valid.
    void copy(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer)
    {
        from.async_read_some(asio::buffer(buffer), [self = shared_from_this(), &from, &to, &buffer](
                                                       boost::system::error_code ec, std::size_t n) {
            // Tested before ec: closing the client's side fails its pending read, and close() here
            // would end the server's side too.
            if (self->abandoned) return;
            if (ec) return self->close();
            asio::async_write(to, asio::buffer(buffer.data(), n),
                              [self, &from, &to, &buffer](boost::system::error_code e, std::size_t) {
                                  if (self->abandoned) return;
                                  if (e) return self->close();
                                  self->copy(from, to, buffer);
                              });
        });
    }
};

CuttableRelay::CuttableRelay(unsigned short targetPort)
    : m_target(asio::ip::make_address("127.0.0.1"), targetPort)
{
    m_port = listenOnLoopback(m_acceptor);
    // Queued before the thread starts, since run() returns at once when it has no work.
    accept();
    m_thread = std::thread([this] { m_io.run(); });
}

CuttableRelay::~CuttableRelay()
{
    asio::post(m_io, [this] {
        boost::system::error_code ec;
        m_acceptor.close(ec);
    });
    cut();
    m_io.stop();
    if (m_thread.joinable()) m_thread.join();
}

void CuttableRelay::accept()
{
    auto pair = std::make_shared<Pair>(m_io);
    m_acceptor.async_accept(pair->client, [this, pair](boost::system::error_code ec) {
        if (ec) return;
        // Accepts the next client first, so an early return below does not end the chain.
        accept();
        if (m_offline) return pair->close();
        boost::system::error_code e;
        pair->server.connect(m_target, e);
        if (e) return pair->close();
        ++m_accepted;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pairs.push_back(pair);
        }
        pair->copy(pair->client, pair->server, pair->up);
        pair->copy(pair->server, pair->client, pair->down);
    });
}

void CuttableRelay::cut()
{
    // Closed on the relay's thread, between its reads and writes; cut() returns once done.
    std::promise<void> done;
    asio::post(m_io, [this, &done] {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& weak : m_pairs)
            if (auto pair = weak.lock()) pair->close();
        m_pairs.clear();
        done.set_value();
    });
    // With the io_context stopped the handler would never run, and the wait would not end.
    if (m_io.stopped()) return;
    done.get_future().wait();
}

void CuttableRelay::cutClientSide()
{
    abandon(true);
}

void CuttableRelay::silence()
{
    abandon(false);
}

void CuttableRelay::abandon(bool closeClient)
{
    std::promise<void> done;
    asio::post(m_io, [this, &done, closeClient] {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& weak : m_pairs)
            if (auto pair = weak.lock()) {
                pair->abandoned = true;
                boost::system::error_code ec;
                if (closeClient) pair->client.close(ec);
                // The copy loops stop and release the pair; without this strong pointer its
                // destructor would close the sockets.
                m_abandoned.push_back(pair);
            }
        m_pairs.clear();
        done.set_value();
    });
    if (m_io.stopped()) return;
    done.get_future().wait();
}
