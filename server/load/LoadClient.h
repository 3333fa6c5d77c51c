#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/rooms/ServiceUrl.h"
#include "platform/rooms/protocol/ServerMessage.h"
#include "server/load/LoadShared.h"

// One simulated phone of the load test: it connects, creates or joins its room, makes its
// networked object and then streams match-sized updates at the rate, while it checks every
// update from its partner for loss, order and latency.
class LoadClient {
public:
    LoadClient(boost::asio::io_context& io, const ServiceUrl& url, LoadShared& shared, std::string roomName,
               bool creates, double rate);

    // Starts connecting; everything else happens on the io_context's thread.
    void start();

    // Counted on the io_context's thread; the driver reads them to know when all has arrived.
    std::atomic<std::int32_t> sent{0};      // updates this client wrote while sending
    std::atomic<std::int32_t> received{0};  // updates of the partner that arrived
    // Read after the io_context threads have stopped.
    std::int32_t lost = 0;        // gaps in the partner's sequence
    std::int32_t reordered = 0;   // partner updates that came after a later one
    std::vector<float> latenciesMs;
    std::string failure;

private:
    void fail(const std::string& why);
    void onMessage(const ServerMessage& message);
    void send(std::string frame);
    void write();
    void read();
    void tick();
    void becomeReady();

    boost::asio::io_context& m_io;
    ServiceUrl m_url;
    LoadShared& m_shared;
    std::string m_roomName;
    bool m_creates;
    std::chrono::nanoseconds m_period;
    boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
    boost::asio::steady_timer m_timer;
    boost::beast::flat_buffer m_buffer;
    std::deque<std::string> m_out;
    bool m_writing = false;
    bool m_ready = false;
    std::int32_t m_actor = 0;
    std::int32_t m_myObject = 0;
    std::int32_t m_partnerObject = 0;
    std::int32_t m_lastSeen = 0;
};
