#include "server/rooms/AddressBook.h"

#include <algorithm>
#include <cstdint>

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

std::string AddressBook::networkOf(const std::string& key, unsigned v4Prefix)
{
    boost::system::error_code ec;
    const auto v4 = boost::asio::ip::make_address_v4(key, ec);
    if (!ec) {
        const unsigned bits = std::min(v4Prefix, 32u);
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return boost::asio::ip::address_v4(v4.to_uint() & mask).to_string() + "/" + std::to_string(bits);
    }
    // "aaaa:bbbb:cccc:dddd::/64": the first three groups.
    std::size_t end = 0;
    for (int group = 0; group < 3 && end != std::string::npos; ++group) end = key.find(':', end == 0 ? 0 : end + 1);
    if (end == std::string::npos) return key;
    return key.substr(0, end) + "::/48";
}

AddressEntry& AddressBook::entry(const std::string& key, Clock::time_point now)
{
    auto [it, fresh] = m_entries.try_emplace(key);
    if (fresh) {
        it->second.key = key;
        it->second.network = networkOf(key, m_v4Prefix);
        it->second.guesses = TokenBucket(m_guessCapacity, m_guessWindow, now);
    }
    return it->second;
}

TokenBucket& AddressBook::firstGuessesOf(const std::string& network, Clock::time_point now)
{
    auto [it, fresh] = m_firstGuessesByNetwork.try_emplace(network);
    if (fresh) it->second = TokenBucket(m_networkFirstGuesses, m_guessWindow, now);
    return it->second;
}

void AddressBook::sweep(Clock::time_point now)
{
    for (auto it = m_firstGuessesByNetwork.begin(); it != m_firstGuessesByNetwork.end();)
        it = it->second.full(now) ? m_firstGuessesByNetwork.erase(it) : std::next(it);
    const auto window = std::chrono::duration_cast<Clock::duration>(m_guessWindow);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        AddressEntry& e = it->second;
        while (!e.privateClosed.empty() && e.privateClosed.front() <= now) e.privateClosed.pop_front();
        const bool idle = e.connections == 0 && e.rooms == 0 &&
                          (!e.everFailed || now - e.lastGuessFailure > window) && e.guesses.full(now) &&
                          e.privateUnderWay == 0 && e.privateClosed.empty();
        it = idle ? m_entries.erase(it) : std::next(it);
    }
}
