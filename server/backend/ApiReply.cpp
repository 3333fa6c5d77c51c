/*
 * Builds the JSON bodies of the back-end's answers and sets the HTTP status along with them. A
 * handler passes its data to replyData, or an ApiError constant and a message to replyError; both
 * write straight into the HttpResponse and keep no state of their own.
 */
#include "server/backend/ApiReply.h"

#include "server/backend/HttpRouter.h"

const ApiError ApiError::InvalidParams{400, "BadRequest", "InvalidParams", 1000};
const ApiError ApiError::AccountNotFound{400, "BadRequest", "AccountNotFound", 1001};
const ApiError ApiError::InvalidTitleId{400, "BadRequest", "InvalidTitleId", 1004};
const ApiError ApiError::InvalidFacebookToken{400, "BadRequest", "InvalidFacebookToken", 1013};
const ApiError ApiError::NameNotAvailable{400, "BadRequest", "NameNotAvailable", 1058};
const ApiError ApiError::NotAuthenticated{401, "Unauthorized", "NotAuthenticated", 1074};
const ApiError ApiError::NotAuthorized{403, "Forbidden", "NotAuthorized", 1089};
// Shares the error name and code 1000 with InvalidParams; a client tells the two apart by the HTTP
// status, 413 against 400.
const ApiError ApiError::RequestTooLarge{413, "RequestEntityTooLarge", "InvalidParams", 1000};
const ApiError ApiError::NotFound{404, "NotFound", "InvalidAPIEndpoint", 1131};
const ApiError ApiError::RateLimitExceeded{429, "TooManyRequests", "APIClientRequestRateLimitExceeded", 1199};
const ApiError ApiError::ServiceUnavailable{503, "ServiceUnavailable", "ServiceUnavailable", 1123};

void replyData(HttpResponse& res, const nlohmann::json& data)
{
    res.status = 200;
    // The replace handler writes U+FFFD for broken UTF-8, where the default one would throw and
    // leave the request without this answer.
    res.set_content(R"({"code":200,"status":"OK","data":)" + data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}", "application/json");
}

void replyError(HttpResponse& res, const ApiError& error, const std::string& message, const ErrorDetails& details)
{
    // Ordered, so that the details keep the order in which the fields were checked.
    nlohmann::ordered_json body;
    body["code"] = error.httpCode;
    body["status"] = error.status;
    body["error"] = error.error;
    body["errorCode"] = error.errorCode;
    body["errorMessage"] = message;
    if (!details.empty()) {
        nlohmann::ordered_json d = nlohmann::ordered_json::object();
        // A field listed twice keeps its first place but ends up with the later texts.
        for (const auto& [field, texts] : details) d[field] = texts;
        body["errorDetails"] = d;
    }
    res.status = error.httpCode;
    res.set_content(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), "application/json");
}
