#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <string>

#include "protocol/ServiceUrl.h"
#include "protocol/ServerMessage.h"

// One player of the load generator who searches as the game does: join-random, and when
// there is no room, create one (visible, open, for two) and wait there. It counts the players
// of the room it ends in, so that a run shows whether searches made at once all paired up.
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

private:
    void read();
    void onMessage(const ServerMessage& message);
    void send(std::string frame);
    void fail(const std::string& why);

    boost::asio::io_context& m_io;
    ServiceUrl m_url;
    std::string m_source;
    std::string m_name;
    std::string m_failure;
    boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
    boost::beast::flat_buffer m_buffer;
    std::string m_room;
    std::atomic<int> m_players{0};
    std::atomic<bool> m_failed{false};
    mutable std::atomic<bool> m_roomSet{false};
};
