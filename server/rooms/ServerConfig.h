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
    std::size_t maxRefusalsInFlight = 1024;     // refusals answered by a session each; beyond, a 503 from the accept
    std::size_t maxRooms = 20000;
    std::size_t maxObjectsPerPlayer = 8;
    std::size_t maxObjectsPerRoom = 64;
    double messagesPerSecond = 100;     // sustained per connection; beyond it reading pauses
    double messageBurst = 200;
    // Frames waiting to be written to one client, beyond what its socket buffers hold; one
    // frame always fits. A client that lets more pile up is not reading and is dropped.
    std::size_t maxQueuedBytes = 32 * 1024;
    // The kernel's send buffer of each connection (the kernel doubles it for its bookkeeping);
    // 0: the system's autotuning.
    std::size_t socketSendBuffer = 64 * 1024;
    // Once the open connections have fallen by this many from their highest point, the free
    // memory they held goes back to the system (at most every 5 s). 0: never.
    std::size_t trimMemoryAfter = 256;
    // Bytes per second one connection may send (beyond them reading pauses), and the bytes a
    // room relays to any one member: a writer in a room of n players may relay only
    // relayBytesPerSecond / (n - 1), so that all writers together stay within it.
    double bytesInPerSecond = 32 * 1024;
    double relayBytesPerSecond = 64 * 1024;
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
    // The whole server's failed guesses, refilled over guessWindow: once they are used up only
    // addresses without a failure in the window may guess, and those draw on firstGuessesPerServer.
    double guessesPerServer = 30;
    double firstGuessesPerServer = 15;
    std::size_t hiddenRoomsPerAddress = 10;
    // Private rooms of one address that are open, being made, or closed less than
    // hiddenRoomTimeout ago. Each tells its maker one code that is not a friend's, so this
    // bounds what many addresses can learn by making rooms (bench/README.md has the sums).
    double privateRoomsPerAddress = 3;
    // Rooms of every kind one address may hold at once.
    std::size_t roomsPerAddress = 100;
    // Once the server holds busyShare of its connections, an address that holds addressShare
    // of them gets no more: the last places stay for addresses that hold few.
    double busyShare = 0.8;
    double addressShare = 0.01;
    // A random join picks first among the networks (IPv4 blocks of this many bits, IPv6 /48)
    // whose players wait, then a room of that network: rented blocks of many addresses weigh
    // as one. 32: every address on its own.
    unsigned randomPickPrefix = 24;
    // A room whose players sent no game message (scene, object, stream, call) for this long
    // is closed. 0: never.
    std::chrono::seconds roomIdleTimeout{1800};
    std::chrono::seconds hiddenRoomTimeout{600};         // a private room nobody joined closes after it

    // How long a player whose connection dropped (or who left asking to stay inactive) keeps
    // its place for a rejoin: a little longer than a match waits for a missing opponent. 0: no rejoin.
    std::chrono::milliseconds rejoinWindow{22000};

    std::chrono::milliseconds lobbyFlushInterval{250};   // room-list updates to each lobby member at most this often

    // The metrics endpoint (plain HTTP, Prometheus text); off when metricsHost is empty.
    std::string metricsHost;
    unsigned short metricsPort = 0;
    // A file whose first line is the bearer token a scrape must send; needed to serve metrics
    // on an address other than loopback without a warning.
    std::string metricsTokenFile;

    // Several nodes as one service: the shared directory (empty: this node alone) and the
    // address clients are sent to when a room they ask for lives here.
    std::string redisUrl;
    std::string redisPasswordFile;  // its first line is the password, kept out of the command line
    std::string publicUrl;  // empty: ws(s)://listen-host:port/
    std::chrono::milliseconds nodeTtl{5000};  // a node that stops beating leaves the directory after it

    bool useTls() const { return !tlsCertFile.empty() || !tlsKeyFile.empty(); }
};
