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

    std::size_t maxConnections = 20000;
    std::size_t maxRooms = 20000;
    std::size_t maxObjectsPerPlayer = 8;
    std::size_t maxObjectsPerRoom = 64;
    double messagesPerSecond = 100;     // sustained per connection; beyond it reading pauses
    double messageBurst = 200;
    std::size_t maxQueuedBytes = 1024 * 1024;             // per connection, waiting to be written
    std::chrono::milliseconds idleTimeout{20000};         // ping after half of it, close after all of it
    std::chrono::milliseconds handshakeTimeout{10000};    // TLS, WebSocket and hello together
    std::chrono::milliseconds shutdownGrace{2000};        // how long stop() waits for goodbyes

    bool useTls() const { return !tlsCertFile.empty() || !tlsKeyFile.empty(); }
};
