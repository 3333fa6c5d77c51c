// Which addresses count together: one subscriber's IPv6 block as one address, and for random
// picks one provider's block as one network.
#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>

#include "server/rooms/AddressBook.h"

namespace {

TEST(AddressBook, AddressesAndNetworksGroupAsTheirBlocks)
{
    struct Case {
        const char* address;
        const char* key;
        const char* network24;
    };
    for (const Case& c : {Case{"203.0.113.77", "203.0.113.77", "203.0.113.0/24"},
                          Case{"::ffff:198.51.100.9", "198.51.100.9", "198.51.100.0/24"},
                          Case{"2001:db8:aa:bb:1:2:3:4", "2001:0db8:00aa:00bb::/64", "2001:0db8:00aa::/48"},
                          Case{"127.0.4.9", "127.0.4.9", "127.0.4.0/24"}}) {
        const std::string key = AddressBook::keyOf(boost::asio::ip::make_address(c.address));
        EXPECT_EQ(key, c.key) << c.address;
        EXPECT_EQ(AddressBook::networkOf(key, 24), c.network24) << c.address;
    }
    EXPECT_EQ(AddressBook::networkOf("203.0.113.77", 32), "203.0.113.77/32");
    EXPECT_EQ(AddressBook::networkOf("203.0.113.77", 16), "203.0.0.0/16");
}

}  // namespace
