#pragma once
#include <boost/asio/ip/address.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include "server/rooms/TokenBucket.h"

// What the server knows of one network address: its connections, the rooms it made and its
// failed guesses at private rooms. Every per-address limit reads it. An IPv6 address counts
// by its /64 prefix, the block one subscriber usually holds.
struct AddressEntry {
    std::string key;
    std::string network;          // the block it belongs to, for fair random picks (networkOf)
    std::size_t connections = 0;  // accepted and not yet finished
    std::size_t handshaking = 0;  // of those, not yet welcomed
    std::size_t rooms = 0;        // rooms it created that still exist
    std::size_t hiddenRooms = 0;  // of those, private ones
    TokenBucket guesses;          // failed joins by name it may still make
    // Private rooms it made count against it while they exist and for a while after they
    // closed (RoomGuesses.cpp): until then, each tells whoever made it that its code is not a
    // friend's. privateClosed: when the last of those closed rooms stop counting, oldest first;
    // privateUnderWay: creates let through and not yet made or refused.
    // (privateUnderWay is counted down without the lock: a refusal may come while it is held.)
    std::deque<std::chrono::steady_clock::time_point> privateClosed;
    std::atomic<std::size_t> privateUnderWay{0};
    std::chrono::steady_clock::time_point lastGuessFailure{};
    bool everFailed = false;
};

class AddressBook {
public:
    using Clock = std::chrono::steady_clock;

    // The key an address counts under: IPv4 as it is (IPv4-mapped IPv6 too), IPv6 by /64.
    static std::string keyOf(const boost::asio::ip::address& address);

    // A new entry may fail guessCapacity joins by name, refilled over guessWindow; an address
    // that failed is remembered for guessWindow after its last failure.
    // The block a key belongs to: IPv4 by its first v4Prefix bits, IPv6 by /48, the sizes one
    // provider usually hands out together. Random picks are fair between blocks, so that many
    // addresses of one rented block weigh as one.
    static std::string networkOf(const std::string& key, unsigned v4Prefix);

    AddressBook(double guessCapacity, std::chrono::duration<double> guessWindow, unsigned v4Prefix = 24,
                double networkFirstGuesses = 2)
        : m_guessCapacity(guessCapacity), m_guessWindow(guessWindow), m_v4Prefix(v4Prefix),
          m_networkFirstGuesses(networkFirstGuesses)
    {
    }

    // The entry for key, made when new. Entries stay at the same place until sweep() drops them.
    AddressEntry& entry(const std::string& key, Clock::time_point now);
    // The first guesses the addresses of one network may still make once the server's budget
    // is used up (RoomGuesses.cpp): a rented block of many addresses shares one allowance.
    TokenBucket& firstGuessesOf(const std::string& network, Clock::time_point now);
    // Forgets addresses with no connection, no room, no failed guess in the window and no
    // private room that still counts against it; called now and then.
    void sweep(Clock::time_point now);
    std::size_t size() const { return m_entries.size(); }

private:
    double m_guessCapacity;
    std::chrono::duration<double> m_guessWindow;
    unsigned m_v4Prefix;
    double m_networkFirstGuesses;
    std::unordered_map<std::string, AddressEntry> m_entries;
    std::unordered_map<std::string, TokenBucket> m_firstGuessesByNetwork;
};
