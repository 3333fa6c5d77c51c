#pragma once
#include <chrono>
#include <cstddef>

// Gives the memory that departed connections held back to the system. The allocator keeps
// what is freed for reuse, so after a wave of connections has come and gone (a crowd at an
// event, or thousands of clients that opened a connection and never read) the process would
// otherwise stay at its peak size. Handing back costs a walk over the allocator's free lists
// with its locks taken one arena at a time, so it runs on the accepting thread, never on a
// room thread, and only when it is worth it: when the open connections have fallen by
// `afterDrop` from their highest point since the last time, and at most once per `interval`.
class MemoryTrim {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::size_t afterDrop = 256;  // 0: never
        std::chrono::milliseconds interval{5000};
    };

    // What one hand-back did.
    struct Result {
        bool supported = false;  // false: this C library has no way to do it, nothing was done
        bool released = false;   // the library gave some memory back
        std::chrono::microseconds took{0};
    };

    explicit MemoryTrim(Settings settings);

    // Called now and then with the connections open now; true when memory should be handed
    // back now. It then counts the highest point afresh from the present number.
    bool due(std::size_t connections, Clock::time_point now);

    // Hands what the allocator holds free back to the system (malloc_trim on glibc).
    static Result handBack();

    const Settings& settings() const { return m_settings; }

private:
    Settings m_settings;
    std::size_t m_peak = 0;
    bool m_handedBack = false;
    Clock::time_point m_last{};
};
