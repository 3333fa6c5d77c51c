#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include "server/rooms/AddressBook.h"
#include "server/rooms/ServerConfig.h"
#include "server/rooms/TokenBucket.h"

// The limits every thread of the server counts against together: the addresses (their
// connections, rooms and failed guesses), the server-wide guess budget, and the connection
// and room caps. Only joins, room changes and accepts come here, never a room's messages, so
// one mutex guards the address book and every AddressEntry field; the caps are atomics.
struct SharedLimits {
    using Clock = std::chrono::steady_clock;

    explicit SharedLimits(const ServerConfig& config)
        : addresses(config.guessesPerAddress, config.guessWindow, config.randomPickPrefix),
          serverGuesses(config.guessesPerServer, config.guessWindow, Clock::now()),
          firstGuesses(config.firstGuessesPerServer, config.guessWindow, Clock::now())
    {
    }

    mutable std::mutex mutex;   // guards addresses, every AddressEntry and serverGuesses
    AddressBook addresses;
    TokenBucket serverGuesses;  // failed guesses on the whole server, refilled over the guess window
    TokenBucket firstGuesses;   // once those are used up: guesses of addresses without a failure
    std::atomic<std::size_t> connections{0};  // open sessions, those being refused included
    std::atomic<std::size_t> refusing{0};     // of those, the ones being refused
    std::atomic<std::size_t> handshaking{0};  // not refused and not yet welcomed
    std::atomic<std::size_t> rooms{0};        // rooms on every thread, for --max-rooms
};
