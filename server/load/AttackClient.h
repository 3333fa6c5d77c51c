#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <random>
#include <mutex>
#include <string>
#include <unordered_set>

#include "protocol/ServiceUrl.h"
#include "protocol/ServerMessage.h"

// One hostile connection of the load generator. It uses only valid messages, as fast as the
// server answers them, while the streaming rooms measure what that does to real matches.
class AttackClient {
public:
    enum class Mode {
        Guess,    // joins by random private codes
        Random,   // join-random and leave
        Churn,    // creates a visible room and leaves it
        Lobby,    // a well-behaved lobby member: counts what the lobby sends
        Connect,  // connects, says hello and stays: a connection flood
        Create,   // creates private rooms by random codes, leaving each it got: a code oracle (the
                  // server of protocol 5 draws the codes; an older client names them)
        NonReader,  // joins the lobby again and again and never reads what comes
    };

    // What all attackers of a run count together.
    struct Stats {
        std::atomic<long long> requests{0};
        std::atomic<long long> lookups{0};         // joins by name the server looked up (found or not)
        std::atomic<long long> hits{0};            // joins that got into a room
        std::atomic<long long> refusedGuesses{0};  // TooManyGuesses
        std::atomic<long long> refusedRequests{0}; // TooManyRequests
        std::atomic<long long> lobbyMessages{0};
        std::atomic<long long> lobbyBytes{0};
        std::atomic<long long> connected{0};
        std::atomic<long long> refusedConnections{0};  // answered 503
        std::atomic<long long> droppedConnections{0};  // closed without an answer
        std::atomic<long long> slowestRefusalMs{0};
        std::atomic<long long> taken{0};           // create-room answered RoomNameTaken
        std::atomic<long long> closedByServer{0};  // connections the server ended
        // Create: the codes the answers told of, made (free) or taken.
        std::mutex codesMutex;
        std::unordered_set<std::string> codes;
    };

    // protocol: the version its hello names (0: the one this code speaks).
    AttackClient(boost::asio::io_context& io, const ServiceUrl& url, Mode mode, std::string source, int id, Stats& stats,
                 std::uint32_t protocol = 0);
    void start();
    // Stops sending requests.
    void stop() { m_stopped = true; }
    // Closes the connection (from its own thread).
    void close();

private:
    void next();
    void read();
    void onMessage(const ServerMessage& message);
    void send(std::string frame);
    void pester();

    boost::asio::io_context& m_io;
    ServiceUrl m_url;
    Mode m_mode;
    std::string m_source;
    int m_id;
    Stats& m_stats;
    boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
    boost::beast::websocket::response_type m_response;
    boost::beast::flat_buffer m_buffer;
    std::mt19937 m_random;
    std::chrono::steady_clock::time_point m_started;
    std::atomic<bool> m_stopped{false};
    bool m_inRoom = false;
    long long m_round = 0;
    std::uint32_t m_protocol;
    std::string m_lastCode;  // the code its last create named
};
