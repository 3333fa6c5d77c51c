#pragma once
#include <string>
#include <utility>
#include <vector>

// One HTTP request with a method, headers and a body, for services that speak more than
// plain GET (the game back-end, the social network's login for devices).
struct WebMessage {
    // "GET" or "POST"; anything else is refused by the client.
    std::string method = "GET";
    std::string url;
    // Extra request headers, sent in this order. Values are never written to a log.
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent as is for POST; ignored for GET.
    std::string body;
    std::string contentType;
};
