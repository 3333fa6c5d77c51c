#pragma once
#include <chrono>
#include <cstddef>
#include <string>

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
    // Request threads: also the number of connections served at once.
    int threads = 32;
    BackendLog::Level logLevel = BackendLog::Level::Info;
};
