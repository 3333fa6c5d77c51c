#pragma once
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The TCP socket under a plain WebSocket connection, with writes that never interleave.
//
// A session writes several WebSocket frames at once, built by itself, in one system call; the
// WebSocket stream on top still writes its own frames (pings, pongs, the closing handshake).
// Both go through async_write_some here, which writes all of the bytes it is given, each
// write after those already under way: every frame reaches the wire whole and in order.
//
// The socket can also move to another io_context (another server thread) while nothing is
// pending on it: the descriptor is released and taken up again there. Everything above it
// (the WebSocket stream, TLS) is plain memory and asks get_executor() for the current one, so
// a connection changes threads without a new handshake.
class OrderedWriteSocket {
public:
    using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;
    using executor_type = boost::asio::any_io_executor;
    using next_layer_type = Socket;
    using lowest_layer_type = Socket::lowest_layer_type;

    explicit OrderedWriteSocket(Socket socket) : m_socket(std::move(socket)) {}
    OrderedWriteSocket(const OrderedWriteSocket&) = delete;
    OrderedWriteSocket& operator=(const OrderedWriteSocket&) = delete;

    executor_type get_executor() noexcept { return m_socket->get_executor(); }
    Socket& next_layer() noexcept { return *m_socket; }
    const Socket& next_layer() const noexcept { return *m_socket; }
    lowest_layer_type& lowest_layer() noexcept { return m_socket->lowest_layer(); }

    // Moves the socket to io. Only while no read or write is pending (the caller knows: it
    // started them all); false with ec when the descriptor could not be taken up there.
    bool rehome(boost::asio::io_context& io, boost::system::error_code& ec)
    {
        if (m_writing || !m_waiting.empty()) {
            ec = boost::asio::error::in_progress;
            return false;
        }
        const auto endpoint = m_socket->local_endpoint(ec);
        if (ec) return false;
        const Socket::native_handle_type fd = m_socket->release(ec);
        if (ec) return false;
        m_socket.emplace(io.get_executor());
        m_socket->assign(endpoint.protocol(), fd, ec);
        if (ec) ::close(fd);
        return !ec;
    }

    template <class MutableBuffers, class Handler>
    auto async_read_some(const MutableBuffers& buffers, Handler&& handler)
    {
        return m_socket->async_read_some(buffers, std::forward<Handler>(handler));
    }

    // Writes what the socket takes of buffers at once, with one system call and no
    // asynchronous operation, when no write is under way or waiting (otherwise nothing): the
    // bytes written. On an error it writes nothing; the write that follows for the rest meets
    // the error again and reports it.
    template <class ConstBuffers>
    std::size_t writeNow(const ConstBuffers& buffers)
    {
        if (m_writing || !m_waiting.empty()) return 0;
        m_pieces.clear();
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers); ++it) {
            const boost::asio::const_buffer b(*it);
            if (b.size() > 0) m_pieces.push_back({const_cast<void*>(b.data()), b.size()});
        }
        if (m_pieces.empty() || m_pieces.size() > IOV_MAX) return 0;
        msghdr message{};
        message.msg_iov = m_pieces.data();
        message.msg_iovlen = m_pieces.size();
        ssize_t n;
        do {
            n = ::sendmsg(m_socket->native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    // Writes every byte of buffers (which stay valid until the handler runs), after the
    // writes already under way.
    template <class ConstBuffers, class Handler>
    auto async_write_some(const ConstBuffers& buffers, Handler&& handler)
    {
        return boost::asio::async_initiate<Handler, void(boost::system::error_code, std::size_t)>(
            [this](auto done, const ConstBuffers& b) {
                Pending p;
                for (auto it = boost::asio::buffer_sequence_begin(b); it != boost::asio::buffer_sequence_end(b); ++it)
                    p.buffers.emplace_back(*it);
                p.done = std::make_unique<CompletionOf<decltype(done)>>(std::move(done));
                m_waiting.push_back(std::move(p));
                if (!m_writing) writeNext();
            },
            handler, buffers);
    }

private:
    struct Completion {
        virtual ~Completion() = default;
        virtual void operator()(boost::system::error_code ec, std::size_t n) = 0;
    };
    template <class Handler>
    struct CompletionOf final : Completion {
        explicit CompletionOf(Handler h) : handler(std::move(h)) {}
        void operator()(boost::system::error_code ec, std::size_t n) override { handler(ec, n); }
        Handler handler;
    };
    struct Pending {
        std::vector<boost::asio::const_buffer> buffers;
        std::unique_ptr<Completion> done;
    };
    // The write under way owns its completion. When the loop is torn down with it pending, the
    // writes waiting behind it are dropped first (their completions may hold the connection
    // that holds this socket), then its own.
    struct Written {
        OrderedWriteSocket* socket;
        std::shared_ptr<Pending> pending;

        Written(OrderedWriteSocket* s, std::shared_ptr<Pending> p) : socket(s), pending(std::move(p)) {}
        Written(Written&&) noexcept = default;
        Written(const Written&) = delete;
        Written& operator=(const Written&) = delete;
        Written& operator=(Written&&) = delete;
        ~Written()
        {
            if (!pending) return;
            std::deque<Pending> dropped = std::move(socket->m_waiting);
            socket->m_waiting.clear();
            socket->m_writing = false;
            dropped.clear();
            pending.reset();
        }
        void operator()(boost::system::error_code ec, std::size_t n)
        {
            const std::shared_ptr<Pending> done = std::move(pending);
            socket->m_writing = false;
            if (!socket->m_waiting.empty()) socket->writeNext();
            (*done->done)(ec, n);
        }
    };

    void writeNext()
    {
        m_writing = true;
        auto pending = std::make_shared<Pending>(std::move(m_waiting.front()));
        m_waiting.pop_front();
        boost::asio::async_write(*m_socket, pending->buffers, Written{this, pending});
    }

    std::optional<Socket> m_socket;  // always set
    std::deque<Pending> m_waiting;
    bool m_writing = false;
    std::vector<iovec> m_pieces;  // of writeNow, kept for the next
};

// The WebSocket closing handshake ends with the TCP socket's own teardown.
inline void teardown(boost::beast::role_type role, OrderedWriteSocket& socket, boost::system::error_code& ec)
{
    boost::beast::websocket::teardown(role, socket.next_layer(), ec);
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, OrderedWriteSocket& socket, TeardownHandler&& handler)
{
    boost::beast::websocket::async_teardown(role, socket.next_layer(), std::forward<TeardownHandler>(handler));
}
