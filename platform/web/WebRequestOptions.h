#pragma once
#include <cstddef>

// Limits of one web request; the defaults suit a picture of a few hundred kilobytes.
struct WebRequestOptions {
    static constexpr std::size_t kDefaultMaxBodyBytes = 2 * 1024 * 1024;

    // A longer body fails the request with a "too large" error.
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
    // Time to reach the server, and time for the whole request, in milliseconds.
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    // Redirects followed before the request fails.
    long maxRedirects = 5;
    // An answer with a status from 400 up is still an error; this keeps its body, for
    // services that explain their errors in it.
    bool keepBodyOnHttpError = false;
};
