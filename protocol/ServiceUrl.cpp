/*
 * Splits a WebSocket address into its parts and joins host and port again for the Host header.
 * Parsing fills a local value and hands it over only after the last check, so a refused text
 * leaves the caller's object unchanged.
 */
#include "protocol/ServiceUrl.h"

#include <charconv>

bool ServiceUrl::parse(const std::string& text, ServiceUrl& out)
{
    ServiceUrl url;
    std::string rest;
    if (text.rfind("ws://", 0) == 0) {
        rest = text.substr(5);
        url.port = "80";
    } else if (text.rfind("wss://", 0) == 0) {
        rest = text.substr(6);
        url.tls = true;
        url.port = "443";
    } else {
        return false;
    }
    const auto slash = rest.find('/');
    if (slash != std::string::npos) {
        url.path = rest.substr(slash);
        rest = rest.substr(0, slash);
    }
    std::string portText;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string::npos) return false;
        url.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') return false;
            portText = rest.substr(close + 2);
        }
    } else {
        const auto colon = rest.find(':');
        // Without a colon the count is npos, which takes the whole rest as host.
        url.host = rest.substr(0, colon);
        if (colon != std::string::npos) portText = rest.substr(colon + 1);
    }
    if (url.host.empty() || url.host.find_first_of(" @\t\r\n") != std::string::npos) return false;
    if (!portText.empty()) {
        unsigned v = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), v);
        // Parsing stops at the first non-digit, so end must reach the end of the text: 80x is
        // refused.
        if (ec != std::errc() || end != portText.data() + portText.size() || v == 0 || v > 65535) return false;
        url.port = portText;
    }
    for (char c : url.path)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    out = std::move(url);
    return true;
}

std::string ServiceUrl::hostHeader() const
{
    // The brackets were stripped in parse and go back here: ::1 with port 80 becomes [::1]:80.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + port;
}
