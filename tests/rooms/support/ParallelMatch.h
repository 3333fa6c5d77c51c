#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include "support/TestServer.h"

// A match that goes on beside an attack: two real clients in a room stream match updates to
// each other on their own thread, the way two phones do, and every update is checked for
// loss, order and latency once the attack is over.
class ParallelMatch {
public:
    struct Result {
        bool started = false;        // both players were in the room with their objects
        bool connectionLost = false;
        long long sent = 0;
        long long received = 0;
        long long outOfOrder = 0;
        double maxLatencyMs = 0;
        std::string problem;
    };

    ParallelMatch(const TestServer& server, int updatesPerSecond = 20);
    ~ParallelMatch();
    // Waits until the match streams; false when it could not start.
    bool waitUntilStreaming();
    // Stops writing (after a second of streaming at least), lets what is under way arrive and
    // reports.
    Result finish();

private:
    void run(const TestServer& server, int rate);

    std::thread m_thread;
    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_stopWriting{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_writes{0};
    Result m_result;
};
