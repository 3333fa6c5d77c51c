#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of a real server that behaves like a slow mobile link:
// every chunk of bytes arrives after a delay drawn between delay − jitter and delay + jitter,
// each way, and always in order. cut() kills the link without a word: nothing arrives either
// way, while what both ends send is queued on the dying connection, and new connections are
// refused. restore() brings the link back: the queues of the connections under way then
// drain, or (stuck) stay behind the transport's back-off, as a connection's retransmissions
// after a long outage do. A client that gives up on a stuck connection closes it; its close
// carries what it had queued to the server, arriving over about a second with the close
// last, and what the server had queued for the client is lost with it.
class SlowLinkRelay {
public:
    SlowLinkRelay(unsigned short targetPort, std::chrono::milliseconds delay, std::chrono::milliseconds jitter);
    ~SlowLinkRelay();
    SlowLinkRelay(const SlowLinkRelay&) = delete;
    SlowLinkRelay& operator=(const SlowLinkRelay&) = delete;

    unsigned short port() const { return m_port; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/"; }
    void cut();
    // The link is back; drain: whether what the connections under way queued goes through.
    void restore(bool drain);
    // Connections relayed so far.
    int accepted() const { return m_accepted; }

private:
    struct Pair;
    void accept();
    std::chrono::steady_clock::duration nextDelay();
    template <class F>
    void onRelayThread(F f);

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor{m_io};
    boost::asio::ip::tcp::endpoint m_target;
    unsigned short m_port = 0;
    std::chrono::milliseconds m_delay;
    std::chrono::milliseconds m_jitter;
    std::mt19937 m_random{7};
    bool m_offline = false;  // relay thread only
    std::atomic<int> m_accepted{0};
    std::vector<std::weak_ptr<Pair>> m_pairs;  // relay thread only
    std::thread m_thread;
};
