/*
 * Makes sure that secrets do not reach the logs. One test runs a whole session, with calls that
 * succeed and calls built to fail with a secret inside them, and then searches the server's and
 * the clients' logs for the access token, the session ticket and the login code. The other checks
 * the redaction helpers directly on a small JSON value. The session test first proves that both
 * logs hold something, since a search through an empty log would pass for nothing.
 */
#include <gtest/gtest.h>

#include "platform/social/SecretRedaction.h"
#include "support/BackendFixture.h"
#include "support/Stores.h"

namespace {

class Logs : public BackendTest {};

// Every secret a whole session handles, and every log it could reach.
TEST_P(Logs, NoLogLineHoldsAnAccessTokenATicketOrALoginCode)
{
    start();
    TestPlayer p = makePlayer("Ann");
    std::string userCode;
    std::optional<SocialAnswer> answer;
    p.social->logIn({"public_profile", "user_friends"}, owner,
                    [&](const DeviceLoginPrompt& d) { userCode = d.userCode; },
                    [&](const SocialAnswer& a) { answer = a; });
    ASSERT_TRUE(pollUntil([&] { return !userCode.empty(); }));
    ASSERT_EQ(submitApprovePage(userCode, "Ann"), 200);
    ASSERT_TRUE(pollUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->ok());
    const std::string token = p.social->accessToken();

    bool loggedIn = false;
    p.backend->loginWithSocialToken(kTitle, token, true, owner, [&](const BackendLoginResult&) { loggedIn = true; },
                                    [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    ASSERT_TRUE(pollUntil([&] { return loggedIn; }));
    const std::string ticket = rawTicket(p);
    ASSERT_FALSE(ticket.empty());
    // Calls that succeed, and calls that fail, on both services.
    ASSERT_FALSE(post(p, "Default", 7));
    board(p, true, 0, 10);
    // The array is never closed and the ticket stands in it without quotes, so the body is not
    // valid JSON. A log that quoted unreadable bodies would show the ticket.
    raw("/Client/UpdatePlayerStatistics", "{\"Statistics\": [" + ticket, ticket);
    // The extra letter makes the ticket a wrong one that still contains the right one in full, so
    // a log line quoting the refused value would be caught by the search.
    raw("/Client/GetLeaderboard", "{}", ticket + "x");
    // The same idea for the access token, this time inside a well-formed body.
    raw("/Client/LoginWithFacebook", R"({"TitleId":"TAVO","AccessToken":")" + token + "x\"}");
    // Puts the token into the address of the request as well, because addresses are a common thing
    // to log.
    std::optional<SocialAnswer> me;
    p.social->graphGet("/me?access_token=" + token, owner, [&](const SocialAnswer& a) { me = a; });
    ASSERT_TRUE(pollUntil([&] { return me.has_value(); }));
    p.social->logOut();

    // The server is stopped before its log is read, so nothing can be added after the search.
    server->stop();
    const std::string serverLog = server->log();
    ASSERT_NE(serverLog.find("event=login"), std::string::npos) << "the server logged the session";
    std::string clientLines;
    for (const auto& line : clientLog.lines()) clientLines += line + "\n";
    ASSERT_NE(clientLines.find("logged in"), std::string::npos) << "the clients logged the session";
    // Each secret is paired with a label, and a failure message gives the label only. Printing the
    // secret itself would put it into the test's output.
    for (const auto& [what, secret] : std::vector<std::pair<const char*, std::string>>{
             {"access token", token}, {"session ticket", ticket}, {"login code", userCode}}) {
        EXPECT_EQ(serverLog.find(secret), std::string::npos) << "the server log holds the " << what;
        EXPECT_EQ(clientLines.find(secret), std::string::npos) << "a client log line holds the " << what;
        // Halves too: a cut or wrapped secret is still a secret.
        EXPECT_EQ(serverLog.find(secret.substr(0, secret.size() / 2)), std::string::npos) << what;
    }
}

// The key "code" appears twice: at the top with the number 200, which must stay, and inside a row
// with a text, which must go. So the type of the value counts as well as the key, and the search
// has to go down through objects and arrays.
TEST(SecretRedaction, HidesSecretTextsAtAnyDepthAndKeepsTheRest)
{
    const nlohmann::json answer = {
        {"access_token", "tok123"},
        {"user_id", "42"},
        {"code", 200},
        {"data", {{"SessionTicket", "tick456"}, {"Leaderboard", {{{"code", "dev789"}, {"StatValue", 3}}}}}}};
    const std::string logged = withoutSecrets(answer).dump();
    for (const char* secret : {"tok123", "tick456", "dev789"}) EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    EXPECT_NE(logged.find("\"user_id\":\"42\""), std::string::npos);
    EXPECT_NE(logged.find("\"code\":200"), std::string::npos) << "numbers under a secret-looking key are no secret";
    // Text that is not JSON has no keys to judge by, so it must not be passed through as it
    // stands.
    EXPECT_EQ(jsonTextForLog("not json tok123").find("tok123"), std::string::npos);
}

TAVO_ON_EVERY_STORE(Logs);

}  // namespace
