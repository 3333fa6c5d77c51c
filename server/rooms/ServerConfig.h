#pragma once
#include <chrono>
#include <cstddef>
#include <string>

// How one tavo-rooms process runs: where it listens, what it calls its region and the limits
// that keep one client from hurting the others. Filled from the command line.
struct ServerConfig {
    std::string listenHost = "127.0.0.1";
    unsigned short listenPort = 7700;  // 0 picks a free port (tests)
    std::string tlsCertFile;           // both set: wss only
    std::string tlsKeyFile;
    std::string region = "local";
    // Threads serving rooms, each with its own rooms and connections. 0: the cores this
    // process may use.
    std::size_t threads = 0;

    // Connections. Every per-address limit leaves room for the many phones that share one
    // carrier address; the README says why each default is what it is.
    std::size_t maxConnections = 0;             // 0: what the descriptor limit leaves room for, at most 20000
    std::size_t maxConnectionsPerAddress = 500;
    std::size_t maxHandshakesPerAddress = 50;   // connections of one address not yet welcomed
    std::size_t maxRefusalsInFlight = 256;      // refusals being answered at once; beyond, closed at once
    std::size_t maxRooms = 20000;
    std::size_t maxObjectsPerPlayer = 8;
    std::size_t maxObjectsPerRoom = 64;
    double messagesPerSecond = 100;     // sustained per connection; beyond it reading pauses
    double messageBurst = 200;
    std::size_t maxQueuedBytes = 1024 * 1024;             // per connection, waiting to be written
    std::chrono::milliseconds idleTimeout{20000};         // ping after half of it, close after all of it
    std::chrono::milliseconds handshakeTimeout{10000};    // TLS, WebSocket and hello together
    std::chrono::milliseconds shutdownGrace{2000};        // how long stop() waits for goodbyes

    // Requests per connection: create, join and join-random; more-rooms.
    double roomRequestsPerSecond = 2;
    double roomRequestBurst = 5;
    double pageRequestsPerSecond = 10;
    double pageRequestBurst = 20;

    // Private rooms (not visible, joined by a code typed by a friend). A join by name that
    // finds no room (or a full or closed private room) is a failed guess.
    double guessesPerConnection = 5;                     // refilled over a minute
    double guessesPerAddress = 30;                       // refilled over guessWindow
    std::chrono::seconds guessWindow{600};
    double guessesPerServer = 30;                        // a minute; then only addresses without a failure in the window may guess
    std::size_t hiddenRoomsPerAddress = 10;
    std::chrono::seconds hiddenRoomTimeout{600};         // a private room nobody joined closes after it

    // How long a player whose connection dropped (or who left asking to stay inactive) keeps
    // its place for a rejoin: a little longer than a match waits for a missing opponent. 0: no rejoin.
    std::chrono::milliseconds rejoinWindow{22000};

    std::chrono::milliseconds lobbyFlushInterval{250};   // room-list updates to each lobby member at most this often

    // The metrics endpoint (plain HTTP, Prometheus text); off when metricsHost is empty.
    std::string metricsHost;
    unsigned short metricsPort = 0;

    // Several nodes as one service: the shared directory (empty: this node alone) and the
    // address clients are sent to when a room they ask for lives here.
    std::string redisUrl;
    std::string redisPasswordFile;  // its first line is the password, kept out of the command line
    std::string publicUrl;  // empty: ws(s)://listen-host:port/
    std::chrono::milliseconds nodeTtl{5000};  // a node that stops beating leaves the directory after it

    bool useTls() const { return !tlsCertFile.empty() || !tlsKeyFile.empty(); }
};
