#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What came back for one web request: the body, or why there is none.
struct WebResponse {
    // The address that was asked for, as the caller gave it.
    std::string url;
    // The HTTP status of the last answer, or 0 when no answer arrived.
    long status = 0;
    // Empty on success; otherwise a sentence saying what failed, fit for a log line.
    std::string error;
    // The answer's Content-Type header, as sent (may be empty).
    std::string contentType;
    std::vector<std::uint8_t> body;

    bool ok() const { return error.empty(); }
    std::string text() const { return std::string(body.begin(), body.end()); }
};
