#pragma once
#include <atomic>
#include <deque>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ServiceUrl.h"
#include "protocol/ServerMessage.h"

// One player of the load generator who searches as the game does: join-random, and when
// there is no room, create one (visible, open, for two) and wait there. A redirect to another
// node is followed as the game's client does: a connection there, hello and the ticket. It
// counts the players of the room it ends in, so that a run shows whether searches made at once
// all paired up.
class SearchClient {
public:
    // source: the loopback address it connects from; name: the room it makes if it finds none.
    SearchClient(boost::asio::io_context& io, const ServiceUrl& url, std::string source, std::string name);
    // Connects, says hello and searches as soon as the server welcomes it.
    void start();

    // Read by the main thread once the run is over.
    std::string room() const;
    int players() const { return m_players.load(); }
    bool failed() const { return m_failed.load(); }
    // Why it failed, once failed() says so (read after the run).
    const std::string& failure() const { return m_failure; }
    // Redirects it followed.
    int redirects() const { return m_redirects.load(); }

private:
    struct Link {
        explicit Link(boost::asio::io_context& io) : ws(io) {}
        boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
        boost::beast::flat_buffer buffer;
        std::deque<std::string> queue;  // frames to write, the first one being written
    };
    // A connection to url; with a ticket, redeemed for request right after the hello.
    void connect(const ServiceUrl& url, std::string ticket, ServerMessage::Request request);
    void read(Link& link);
    void onMessage(const ServerMessage& message);
    void send(std::string frame);
    void writeNext(Link& link);
    void fail(const std::string& why);

    boost::asio::io_context& m_io;
    ServiceUrl m_url;
    std::string m_source;
    std::string m_name;
    std::string m_failure;
    // Every connection made, the last one current; the earlier ones are closed.
    std::vector<std::unique_ptr<Link>> m_links;
    bool m_redeeming = false;  // the current connection is a redirect's: its welcome starts nothing
    int m_hops = 0;            // redirects followed for the request now asked
    std::string m_room;
    std::atomic<int> m_players{0};
    std::atomic<int> m_redirects{0};
    std::atomic<bool> m_failed{false};
    mutable std::atomic<bool> m_roomSet{false};
};
