#pragma once
#include <string>

// A room service address, ws://host:port/path or wss://host:port/path, taken apart.
struct ServiceUrl {
    bool tls = false;
    std::string host;  // without the brackets of an IPv6 address
    std::string port;
    std::string path = "/";

    // False when the text is not a ws or wss address with a host.
    static bool parse(const std::string& text, ServiceUrl& out);
    // host:port as the WebSocket Host header wants it.
    std::string hostHeader() const;
};
