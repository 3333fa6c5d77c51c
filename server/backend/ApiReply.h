#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "server/backend/HttpRouter.h"

// The answers of the back-end's Client API, in the hosted back-end's envelope:
//   {"code": 200, "status": "OK", "data": {...}}
//   {"code": 400, "status": "BadRequest", "error": "InvalidParams", "errorCode": 1000,
//    "errorMessage": "...", "errorDetails": {"Field": ["..."]}}
struct ApiError {
    int httpCode;
    const char* status;
    const char* error;
    int errorCode;

    static const ApiError InvalidParams;
    static const ApiError AccountNotFound;
    static const ApiError InvalidTitleId;
    static const ApiError InvalidFacebookToken;
    static const ApiError NameNotAvailable;
    static const ApiError NotAuthenticated;
    static const ApiError NotAuthorized;
    static const ApiError RequestTooLarge;
    static const ApiError NotFound;
    static const ApiError RateLimitExceeded;
    static const ApiError ServiceUnavailable;
};

// Field name -> what is wrong with it, in the order found.
using ErrorDetails = std::vector<std::pair<std::string, std::vector<std::string>>>;

void replyData(HttpResponse& res, const nlohmann::json& data);
void replyError(HttpResponse& res, const ApiError& error, const std::string& message,
                const ErrorDetails& details = {});
