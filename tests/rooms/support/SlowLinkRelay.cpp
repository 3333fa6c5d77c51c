/*
 * Carries loopback TCP connections over one io_context thread and holds the bytes back for a while
 * in each direction. Accepting makes a Pair, whose two Ways each loop through read(), a queue of
 * timed chunks and deliver(), which waits on a timer or writes and is called again from the
 * handler. Pending handlers own the Pair through shared pointers, while m_pairs holds weak ones.
 * The connection state has no lock because it belongs to the relay thread: cut(), restore() and
 * the destructor post their work there and wait for it.
 */
#include "support/SlowLinkRelay.h"
#include "support/LoopbackListener.h"

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <deque>
#include <future>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {
// How long a connection's queue takes to reach the server once a client closed it.
constexpr auto kFlushSpread = std::chrono::seconds(1);
}  // namespace

// One relayed connection. Each way reads everything its sender writes, at once, and delivers
// it in order when it is due, unless the link holds it.
struct SlowLinkRelay::Pair : std::enable_shared_from_this<Pair> {
    struct Chunk {
        SteadyClock::time_point due;
        std::string bytes;
    };
    struct Way {
        // from and to refer to sockets inside the enclosing Pair, so a Pair must not be copied or
        // moved.
        Way(asio::io_context& io, tcp::socket& f, tcp::socket& t) : from(f), to(t), timer(io) {}
        tcp::socket& from;
        tcp::socket& to;
        std::array<char, 16384> buffer{};
        std::deque<Chunk> queue;
        SteadyClock::time_point lastDue{};
        asio::steady_timer timer;
        bool writing = false;
        bool waiting = false;
        bool ended = false;  // the sender closed its side
    };

    Pair(SlowLinkRelay& r, asio::io_context& io) : relay(r), client(io), server(io), up(io, client, server), down(io, server, client)
    {
    }

    SlowLinkRelay& relay;
    tcp::socket client;
    tcp::socket server;
    Way up;    // client to server
    Way down;  // server to client
    bool stuck = false;         // the link holds everything under way
    bool flushPending = false;  // the client gave up on it while stuck; its queue goes once the link is up
    bool flushing = false;
    bool closed = false;

    void start()
    {
        read(up);
        read(down);
    }

    void read(Way& w)
    {
        // self keeps the Pair, and with it w and its buffer, alive until the handler has run.
        w.from.async_read_some(asio::buffer(w.buffer), [self = shared_from_this(), &w](boost::system::error_code ec,
                                                                                        std::size_t n) {
            // close() ends a pending read with an error, which must not pass for the sender's own
            // close.
            if (self->closed) return;
            if (ec) {
                w.ended = true;
                return self->senderEnded(w);
            }
            if (&w == &self->down && self->flushing) return self->read(w);  // the client is gone
            // Jitter must not reorder chunks: if one is due at 140 ms and the next draws 70 ms,
            // the next is raised to 140 ms too.
            const SteadyClock::time_point due = std::max(w.lastDue, SteadyClock::now() + self->relay.nextDelay());
            w.lastDue = due;
            w.queue.push_back({due, std::string(w.buffer.data(), n)});
            self->deliver(w);
            self->read(w);
        });
    }

    void senderEnded(Way& w)
    {
        // A client's close on a held pair needs a flush: offline, it is left marked for restore();
        // with the link back but this pair still stuck, it starts here. A server's close goes on
        // to deliver(), which does nothing until the pair is released, so w.ended remembers it.
        if (&w == &up && stuck) {
            flushPending = true;
            if (!relay.m_offline) startFlush();
            return;
        }
        deliver(w);
    }

    // The client closed a connection the link still held: what it had queued reaches the
    // server, spread over about a second, and then its close.
    void startFlush()
    {
        flushPending = false;
        flushing = true;
        down.queue.clear();
        const SteadyClock::time_point now = SteadyClock::now();
        const std::size_t n = up.queue.size();
        for (std::size_t i = 0; i < n; ++i) up.queue[i].due = now + kFlushSpread * static_cast<int>(i) / static_cast<int>(n);
        deliver(up);
    }

    void deliver(Way& w)
    {
        // One wait or write at a time for each way keeps the bytes in order; its handler calls
        // deliver() again and finds whatever was queued meanwhile.
        if (closed || w.writing || w.waiting) return;
        // A held pair starts no new write, though one already begun completes. The client's queue
        // is let through during a flush because stuck stays true then.
        if (stuck && !(flushing && &w == &up)) return;
        if (w.queue.empty()) {
            if (w.ended) finish();
            return;
        }
        const SteadyClock::time_point due = w.queue.front().due;
        if (due > SteadyClock::now()) {
            w.waiting = true;
            w.timer.expires_at(due);
            w.timer.async_wait([self = shared_from_this(), &w](boost::system::error_code ec) {
                w.waiting = false;
                if (!ec) self->deliver(w);
            });
            return;
        }
        w.writing = true;
        // The buffer points into the front chunk, so that chunk is popped after the write
        // completes; read() may append meanwhile, as a deque's push_back leaves its elements in
        // place.
        asio::async_write(w.to, asio::buffer(w.queue.front().bytes),
                          [self = shared_from_this(), &w](boost::system::error_code ec, std::size_t) {
                              w.writing = false;
                              if (self->closed) return;
                              if (ec) return self->close();
                              w.queue.pop_front();
                              self->deliver(w);
                          });
    }

    // One side closed and all it sent has been delivered: the other side is closed too.
    void finish()
    {
        // A completed write has reached the kernel, not yet the server's code, so after a flush
        // the sockets stay open 50 ms longer.
        if (!flushing) return close();
        up.timer.expires_after(std::chrono::milliseconds(50));
        up.timer.async_wait([self = shared_from_this()](boost::system::error_code) { self->close(); });
    }

    void close()
    {
        if (closed) return;
        closed = true;
        boost::system::error_code ec;
        client.close(ec);
        server.close(ec);
        up.timer.cancel();
        down.timer.cancel();
    }
};

SlowLinkRelay::SlowLinkRelay(unsigned short targetPort, std::chrono::milliseconds delay, std::chrono::milliseconds jitter)
    : m_target(asio::ip::make_address("127.0.0.1"), targetPort), m_delay(delay), m_jitter(jitter)
{
    m_port = listenOnLoopback(m_acceptor);
    // The first accept must be pending before the thread starts, since run() returns when it has
    // no work.
    accept();
    m_thread = std::thread([this] { m_io.run(); });
}

SlowLinkRelay::~SlowLinkRelay()
{
    onRelayThread([this] {
        boost::system::error_code ec;
        m_acceptor.close(ec);
        for (auto& weak : m_pairs)
            if (auto pair = weak.lock()) pair->close();
    });
    m_io.stop();
    if (m_thread.joinable()) m_thread.join();
}

template <class F>
void SlowLinkRelay::onRelayThread(F f)
{
    // f and done are captured by reference, which holds because the caller waits for them. Calling
    // this from the relay thread itself would wait forever.
    std::promise<void> done;
    asio::post(m_io, [&] {
        f();
        done.set_value();
    });
    done.get_future().wait();
}

std::chrono::steady_clock::duration SlowLinkRelay::nextDelay()
{
    // Works in microseconds: a delay of 100 ms with a jitter of 30 ms gives 70000 to 130000. The
    // generator's fixed seed repeats the same draws on each run.
    std::uniform_int_distribution<long> spread(-m_jitter.count() * 1000, m_jitter.count() * 1000);
    return std::chrono::microseconds(m_delay.count() * 1000 + spread(m_random));
}

void SlowLinkRelay::accept()
{
    auto pair = std::make_shared<Pair>(*this, m_io);
    m_acceptor.async_accept(pair->client, [this, pair](boost::system::error_code ec) {
        if (ec) return;
        // Listening again comes first, so a refused or failed connection does not end the
        // accepting.
        accept();
        if (m_offline) return pair->close();
        boost::system::error_code e;
        pair->server.connect(m_target, e);
        if (e) return pair->close();
        pair->server.set_option(tcp::no_delay(true), e);
        pair->client.set_option(tcp::no_delay(true), e);
        ++m_accepted;
        std::erase_if(m_pairs, [](const std::weak_ptr<Pair>& p) { return p.expired(); });
        m_pairs.push_back(pair);
        pair->start();
    });
}

void SlowLinkRelay::cut()
{
    onRelayThread([this] {
        m_offline = true;
        // Reading continues on a stuck pair, so its queues keep growing until it is released or
        // closed.
        for (auto& weak : m_pairs)
            if (auto pair = weak.lock()) pair->stuck = true;
    });
}

void SlowLinkRelay::restore(bool drain)
{
    onRelayThread([this, drain] {
        m_offline = false;
        for (auto& weak : m_pairs) {
            auto pair = weak.lock();
            if (!pair || pair->closed) continue;
            // An abandoned connection is flushed whatever drain says. Without drain the others
            // stay stuck, but new connections are relayed again.
            if (pair->flushPending) {
                pair->startFlush();
            } else if (drain) {
                pair->stuck = false;
                pair->deliver(pair->up);
                pair->deliver(pair->down);
            }
        }
    });
}
