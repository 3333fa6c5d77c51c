#pragma once
#include <string>
#include <utility>
#include <vector>

// An error from the game back-end, from its JSON envelope: the HTTP code, the status text,
// the error's name and number, its message and, per field, what was wrong. A request that got
// no envelope at all (no connection, an answer that is not JSON) has error "ConnectionError"
// or "InvalidResponse" and the reason in errorMessage.
struct BackendError {
    int httpCode = 0;
    std::string status;
    std::string error;
    int errorCode = 0;
    std::string errorMessage;
    std::vector<std::pair<std::string, std::vector<std::string>>> errorDetails;
};
