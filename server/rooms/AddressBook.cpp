/*
 * Turns network addresses into keys and keeps one entry for each key until a sweep finds it idle.
 */
#include "server/rooms/AddressBook.h"

#include <cstdio>
#include <iterator>

std::string AddressBook::keyOf(const boost::asio::ip::address& address)
{
    if (address.is_v4()) return address.to_string();
    const boost::asio::ip::address_v6 v6 = address.to_v6();
    // An IPv4 client on an IPv6 socket appears as ::ffff:a.b.c.d; unmapping it gives the same key
    // as a.b.c.d.
    if (v6.is_v4_mapped()) return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    const auto bytes = v6.to_bytes();
    char text[40];
    std::snprintf(text, sizeof text, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5], bytes[6], bytes[7]);
    return text;
}

AddressEntry& AddressBook::entry(const std::string& key, Clock::time_point now)
{
    auto [it, fresh] = m_entries.try_emplace(key);
    if (fresh) {
        it->second.key = key;
        it->second.guesses = TokenBucket(m_guessCapacity, m_guessWindow, now);
    }
    return it->second;
}

void AddressBook::sweep(Clock::time_point now)
{
    const auto window = std::chrono::duration_cast<Clock::duration>(m_guessWindow);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        AddressEntry& e = it->second;
        // The bucket has to be full again as well, because entry() would give a returning address
        // a new, full one and so hand back its spent guesses early.
        const bool idle = e.connections == 0 && e.rooms == 0 &&
                          (!e.everFailed || now - e.lastGuessFailure > window) && e.guesses.full(now);
        it = idle ? m_entries.erase(it) : std::next(it);
    }
}
