#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ServiceUrl.h"
#include "protocol/ServerMessage.h"
#include "server/load/LoadShared.h"

// One simulated phone of the load test: it connects, creates or joins its room, makes its
// networked object and then streams match-sized updates at the rate, while it checks every
// update from its partner for loss, order and latency.
class LoadClient {
public:
    // source is the loopback address it connects from: the two phones of a room share one, as
    // phones behind one carrier address do, and rooms spread over many.
    LoadClient(boost::asio::io_context& io, const ServiceUrl& url, LoadShared& shared, std::string roomName,
               bool creates, double rate, std::string source);

    // Starts connecting; everything else happens on the io_context's thread.
    void start();
    // The joining side of a room waits for its partner to have made it: a join by name that finds
    // no room counts against the address as a guess at a private code.
    void setPartner(LoadClient& partner) { m_partner = &partner; }

    // Counted on the io_context's thread; the driver reads them to know when all has arrived.
    std::atomic<std::int32_t> sent{0};      // updates this client wrote while sending
    std::atomic<std::int32_t> received{0};  // updates of the partner that arrived
    // Read after the io_context threads have stopped.
    std::int32_t lost = 0;        // gaps in the partner's sequence
    std::int32_t reordered = 0;   // partner updates that came after a later one
    std::vector<float> latenciesMs;
    std::string failure;
    // The room's name: for a private room, once made, the code the server drew. Read after the
    // io_context threads have stopped.
    const std::string& roomName() const { return m_roomName; }
    bool creates() const { return m_creates; }  // the side that makes the room

private:
    using Ws = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    void connect();
    // The room is on another node: go there and redeem the ticket.
    void follow(const ServerMessage::Redirect& redirect);
    void fail(const std::string& why);
    void onMessage(const ServerMessage& message);
    void send(std::string frame);
    void write();
    void read();
    void tick();
    void becomeReady();
    void roomMade(const std::string& code);  // the code the server gave the partner's room
    void joinWhenBoth();

    boost::asio::io_context& m_io;
    ServiceUrl m_url;
    LoadShared& m_shared;
    std::string m_roomName;
    bool m_creates;
    std::string m_source;
    std::chrono::nanoseconds m_period;
    std::unique_ptr<Ws> m_ws;
    std::vector<std::unique_ptr<Ws>> m_left;  // streams of nodes it was redirected from
    std::uint32_t m_generation = 0;             // grows with each stream; older handlers do nothing
    std::string m_ticket;                       // to redeem after the next hello
    int m_redirects = 0;
    boost::asio::steady_timer m_timer;
    boost::beast::flat_buffer m_buffer;
    std::deque<std::string> m_out;
    bool m_writing = false;
    bool m_ready = false;
    LoadClient* m_partner = nullptr;
    bool m_welcomed = false;
    bool m_roomMade = false;
    bool m_joinSent = false;
    static constexpr int kJoinRetries = 5;
    int m_joinRetries = 0;  // joins told to wait for a guess, tried again a second later
    std::int32_t m_actor = 0;
    std::int32_t m_myObject = 0;
    std::int32_t m_partnerObject = 0;
    std::int32_t m_lastSeen = 0;
    std::chrono::nanoseconds m_sinceReadReport{0};
};
