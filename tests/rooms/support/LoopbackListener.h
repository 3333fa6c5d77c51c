#pragma once
#include <boost/asio/ip/tcp.hpp>

// Opens the acceptor on a free loopback port, listening, and returns the port: the test relays
// sit in front of a real server there.
inline unsigned short listenOnLoopback(boost::asio::ip::tcp::acceptor& acceptor)
{
    const boost::asio::ip::tcp::endpoint here(boost::asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(here.protocol());
    acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
    acceptor.bind(here);
    acceptor.listen();
    return acceptor.local_endpoint().port();
}
