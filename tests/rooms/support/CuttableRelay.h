#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of a real server, for tests of a connection that dies:
// clients connect to the relay, which copies bytes both ways on its own thread. cut() closes
// every connection under way at once, as a phone that loses its network; while offline, new
// connections are closed as soon as they come.
class CuttableRelay {
public:
    explicit CuttableRelay(unsigned short targetPort);
    ~CuttableRelay();

    unsigned short port() const { return m_port; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/"; }
    // Closes every relayed connection; connections made later go through again.
    void cut();
    // Closes the clients' side only and stops relaying: the server's side stays open and
    // silent, as when a phone changes networks and the server has not noticed yet.
    void cutClientSide();
    // Stops relaying but holds both sides open: bytes go nowhere and neither end hears of it,
    // as when a phone's network dies without a word. Connections made later go through.
    void silence();
    // While offline every new connection is closed at once.
    void setOffline(bool offline) { m_offline = offline; }
    // Connections relayed so far.
    int accepted() const { return m_accepted; }

private:
    struct Pair;
    void accept();
    // Stops relaying every connection under way, closing the client's side when closeClient.
    void abandon(bool closeClient);

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor{m_io};
    boost::asio::ip::tcp::endpoint m_target;
    unsigned short m_port = 0;
    std::atomic<bool> m_offline{false};
    std::atomic<int> m_accepted{0};
    std::mutex m_mutex;
    std::vector<std::weak_ptr<Pair>> m_pairs;
    std::vector<std::shared_ptr<Pair>> m_abandoned;  // held open, unread
    std::thread m_thread;
};
