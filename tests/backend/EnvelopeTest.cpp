/*
 * Pins down how a raw web response becomes a BackendError, without a server. A table feeds pairs
 * of HTTP status and body text to WebGameBackend::errorFrom and compares the error name and both
 * codes; an empty error name stands for success. A separate test covers the message and the
 * per-field details.
 */
#include <gtest/gtest.h>

#include "platform/backend/WebGameBackend.h"
#include "platform/web/WebResponse.h"

namespace {

// One response and the error it must give. wantCode is compared with httpCode and wantErrorCode
// with errorCode; both are 0 on success.
struct EnvelopeCase {
    const char* name;
    long httpStatus;
    const char* body;
    const char* wantError;  // empty: success
    int wantCode;
    int wantErrorCode;
};
// GoogleTest finds this function by the argument's type and uses it to print a case by its name in
// place of the raw bytes of the struct.
void PrintTo(const EnvelopeCase& c, std::ostream* os) { *os << c.name; }

class Envelope : public ::testing::TestWithParam<EnvelopeCase> {};

// The body's code decides, not the HTTP status alone.
TEST_P(Envelope, TheBodysCodeDecidesSuccess)
{
    const EnvelopeCase& c = GetParam();
    WebResponse r;
    r.status = c.httpStatus;
    r.body.assign(c.body, c.body + std::strlen(c.body));
    // Failing statuses also carry an error text in the response. The case with status 0 leaves it
    // empty, so errorFrom has to recognise a missing answer without it.
    if (c.httpStatus >= 400) r.error = "HTTP status " + std::to_string(c.httpStatus);
    // With the last argument false, a body that is not JSON gives a discarded value and no
    // exception. It is passed on as a null value, which is how the HTML page and the empty body
    // reach errorFrom.
    const nlohmann::json body = nlohmann::json::parse(r.body.begin(), r.body.end(), nullptr, false);
    const BackendError e = WebGameBackend::errorFrom(r, body.is_discarded() ? nlohmann::json() : body);
    EXPECT_EQ(e.error, c.wantError);
    EXPECT_EQ(e.httpCode, c.wantCode);
    EXPECT_EQ(e.errorCode, c.wantErrorCode);
}

// The cases set status and body against each other. Code 400 under HTTP 200 is an error, and code
// 200 without data is InvalidResponse, so success needs both the code and the data. Without a
// readable envelope the HTTP status is kept, as with 502, while status 0 becomes ConnectionError.
INSTANTIATE_TEST_SUITE_P(
    Answers, Envelope,
    ::testing::Values(
        EnvelopeCase{"success", 200, R"({"code":200,"status":"OK","data":{}})", "", 0, 0},
        EnvelopeCase{"error under HTTP 200", 200,
                     R"({"code":400,"status":"BadRequest","error":"InvalidParams","errorCode":1000,"errorMessage":"x"})",
                     "InvalidParams", 400, 1000},
        EnvelopeCase{"code 200 without data", 200, R"({"code":200,"status":"OK"})", "InvalidResponse", 200, 0},
        EnvelopeCase{"HTTP error with envelope", 401,
                     R"({"code":401,"status":"Unauthorized","error":"NotAuthenticated","errorCode":1074,"errorMessage":"y"})",
                     "NotAuthenticated", 401, 1074},
        EnvelopeCase{"HTTP error with a page", 502, "<html>Bad gateway</html>", "InvalidResponse", 502, 0},
        EnvelopeCase{"no answer at all", 0, "", "ConnectionError", 0, 0}),
    [](const ::testing::TestParamInfo<EnvelopeCase>& i) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so "error under
        // HTTP 200" becomes error_under_HTTP_200. Names must stay distinct after this change.
        std::string n = i.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The text comes under "message" here, while the table above uses "errorMessage"; both must be
// understood. The response body stays empty, so everything checked comes from the parsed JSON.
// Each field keeps its list of texts in order.
TEST(Envelope, DetailsKeepTheirTextsAndTheMessageMayCarryEitherName)
{
    WebResponse r;
    r.status = 400;
    const nlohmann::json body = {{"code", 400},
                                 {"status", "BadRequest"},
                                 {"error", "InvalidParams"},
                                 {"errorCode", 1000},
                                 {"message", "Invalid input parameters"},
                                 {"errorDetails", {{"DisplayName", {"too short", "not unique"}}}}};
    const BackendError e = WebGameBackend::errorFrom(r, body);
    EXPECT_EQ(e.errorMessage, "Invalid input parameters");
    ASSERT_EQ(e.errorDetails.size(), 1u);
    EXPECT_EQ(e.errorDetails[0].first, "DisplayName");
    EXPECT_EQ(e.errorDetails[0].second, (std::vector<std::string>{"too short", "not unique"}));
}

}  // namespace
