#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "server/backend/BackendLog.h"

// How one tavo-backend process runs, from its command line.
struct BackendConfig {
    std::string listenHost = "127.0.0.1";
    // 0 picks a free port; the "listening" log line names it.
    int listenPort = 7800;
    // Both set: the server speaks https only.
    std::string tlsCertFile;
    std::string tlsKeyFile;
    // "sqlite:PATH" or "postgresql://..."
    std::string store = "sqlite:tavo-backend.db";
    // A SQLite file that exists without the back-end's tables is refused unless this is set
    // (then the tables are made in it).
    bool createStore = false;
    // With the stand-in off: the real social network's graph address, asked who an access
    // token belongs to at every login.
    std::string socialNetworkUrl;
    // The game's identifier; logins for another title are refused.
    std::string titleId = "TAVO";
    // The development stand-in for the social network, in this process.
    bool standIn = true;
    std::chrono::seconds ticketLifetime{24 * 3600};
    std::chrono::seconds accessTokenLifetime{60 * 24 * 3600};
    // Login for devices: how often a device may ask, and how long a code lives.
    std::chrono::seconds deviceInterval{5};
    std::chrono::seconds deviceCodeLifetime{420};
    std::size_t maxBodyBytes = 64 * 1024;
    // Requests per second from one address (with bursts of three times as many); 0 is no cap.
    int rateLimit = 50;
    // Threads that serve requests; connections wait on them without holding one.
    int threads = 8;
    // Connections held at once, in all and from one address, and requests one address may have
    // in hand at once (0: no cap). Requests in hand are at most one a thread, so the last cap
    // keeps one address from taking more than half of the default eight threads.
    int maxConnections = 20000;
    int maxConnectionsPerAddress = 256;
    int maxInFlightPerAddress = 4;
    // A request's head must arrive within this of the connection's start or the last answer.
    std::chrono::seconds headTimeout{10};
    // Browser pages allowed to call this back-end (CORS), as "https://host[:port]".
    std::vector<std::string> corsOrigins;
    BackendLog::Level logLevel = BackendLog::Level::Info;
};
