/*
 * Follows the device login from the code shown to the player up to a logged-in game, and through
 * the ways it can end without a token. The game asks for a code, a person approves or declines it
 * on the server's side, and the game learns of this by polling. The access token then goes to the
 * game back end, which answers with a player. Callbacks write into local variables, and pollUntil
 * keeps things moving until those are filled, so a result has to be waited for before it is read.
 */
#include <gtest/gtest.h>

#include "support/BackendFixture.h"
#include "support/Stores.h"

namespace {

class DeviceLogin : public BackendTest {};

// The steps build on each other: the prompt gives the code, the approval turns it into a token,
// the token logs on to the back end, and only then can a display name be set and read back. ASSERT
// is used where a later line would read an empty optional.
TEST_P(DeviceLogin, APersonApprovesOnThePageAndTheGameLogsOnToBothServices)
{
    start();
    TestPlayer p = makePlayer("Ada");
    std::optional<DeviceLoginPrompt> prompt;
    std::optional<SocialAnswer> answer;
    p.social->logIn({"public_profile", "email", "user_friends"}, owner,
                    [&](const DeviceLoginPrompt& d) { prompt = d; }, [&](const SocialAnswer& a) { answer = a; });
    ASSERT_TRUE(pollUntil([&] { return prompt.has_value(); }));
    EXPECT_EQ(prompt->verificationUrl, server->url() + "/device");
    EXPECT_EQ(prompt->userCode.size(), 9u) << prompt->userCode;
    EXPECT_GT(prompt->expiresInSeconds, 0);
    EXPECT_FALSE(p.social->isLoggedIn());

    // Polling goes on while nobody has approved; the answer waits.
    pollUntil([] { return false; }, 1.5);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(submitApprovePage(prompt->userCode, "Ada Lovelace"), 200);

    ASSERT_TRUE(pollUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->ok()) << answer->error;
    EXPECT_EQ(answer->kind, SocialAnswer::Kind::Login);
    ASSERT_TRUE(answer->result.contains("user_id"));
    EXPECT_EQ(answer->result["user_id"], p.social->userId());
    // The whole answer is searched as text, so the token would be found under any key and at any
    // depth.
    EXPECT_FALSE(answer->result.dump().find(p.social->accessToken()) != std::string::npos)
        << "the login answer never carries the token";
    EXPECT_TRUE(p.social->isLoggedIn());
    EXPECT_TRUE(p.social->hasPermission(SocialNetwork::kFriendsPermission));

    std::optional<SocialAnswer> me;
    p.social->graphGet("/me", owner, [&](const SocialAnswer& a) { me = a; });
    ASSERT_TRUE(pollUntil([&] { return me.has_value(); }));
    ASSERT_TRUE(me->ok()) << me->error;
    EXPECT_EQ(me->result.value("name", ""), "Ada Lovelace");

    std::optional<BackendLoginResult> login;
    p.backend->loginWithSocialToken(kTitle, p.social->accessToken(), true, owner,
                                    [&](const BackendLoginResult& r) { login = r; },
                                    [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    ASSERT_TRUE(pollUntil([&] { return login.has_value(); }));
    EXPECT_TRUE(login->newlyCreated);
    EXPECT_EQ(login->playFabId.size(), 16u);
    EXPECT_TRUE(p.backend->isLoggedIn());

    std::optional<std::string> named;
    // The social user id serves as the display name. The account info read next must show the same
    // id in both fields.
    p.backend->updateDisplayName(p.social->userId(), owner, [&](const std::string& n) { named = n; },
                                 [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    ASSERT_TRUE(pollUntil([&] { return named.has_value(); }));
    std::optional<BackendAccountInfo> info;
    // An empty id asks for the account of the player who is logged in, as the comparison with
    // login->playFabId shows.
    p.backend->getAccountInfo("", owner, [&](const BackendAccountInfo& a) { info = a; },
                              [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    ASSERT_TRUE(pollUntil([&] { return info.has_value(); }));
    EXPECT_EQ(info->playFabId, login->playFabId);
    EXPECT_EQ(info->displayName, p.social->userId());
    EXPECT_EQ(info->socialUserId, p.social->userId());

    // A second login of the same person finds the same player.
    TestPlayer again = makePlayer("Ada again");
    std::optional<BackendLoginResult> second;
    // This client never went through the social login itself; it borrows the first one's token and
    // passes false where the first login passed true. The player must therefore be found by the
    // person behind the token, and the id must be the one from before.
    again.backend->loginWithSocialToken(kTitle, p.social->accessToken(), false, owner,
                                        [&](const BackendLoginResult& r) { second = r; },
                                        [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    ASSERT_TRUE(pollUntil([&] { return second.has_value(); }));
    EXPECT_FALSE(second->newlyCreated);
    EXPECT_EQ(second->playFabId, login->playFabId);
}

// One way for a login to end without a token. The server options apply to that case's own server,
// and the two action flags say who ends the login; with both false nobody acts and the code runs
// out. An empty wantError means that the error text is not checked.
struct EndCase {
    const char* name;
    std::vector<std::string> serverOptions;
    bool decline;
    bool cancelOnDevice;
    bool wantCancelled;
    const char* wantError;
};

class LoginThatEndsWithoutAToken : public BackendTest {};

const std::vector<EndCase>& endCases()
{
    static const std::vector<EndCase> cases = {
        {"declined on the page", {}, true, false, true, ""},
        {"closed on the device", {}, false, true, true, ""},
        {"code expired", {"--device-code-lifetime", "2"}, false, false, false, "expired"},
    };
    return cases;
}

TEST_P(LoginThatEndsWithoutAToken, LeavesTheGameLoggedOutWithACancelledOrFailedAnswer)
{
    for (const EndCase& c : endCases()) {
        SCOPED_TRACE(c.name);
        // The old server goes away before the next one starts, because each case may need its own
        // options.
        server.reset();
        start(c.serverOptions);
        TestPlayer p = makePlayer("Bo");
        std::optional<DeviceLoginPrompt> prompt;
        // A counter is used because an optional could not tell one answer from two. The login must
        // answer exactly once.
        int answers = 0;
        SocialAnswer answer;
        p.social->logIn({"public_profile"}, owner, [&](const DeviceLoginPrompt& d) { prompt = d; },
                        [&](const SocialAnswer& a) {
                            answer = a;
                            ++answers;
                        });
        ASSERT_TRUE(pollUntil([&] { return prompt.has_value(); }));
        if (c.decline) {
            EXPECT_TRUE(decide(prompt->userCode, {"Bo", false}).value("declined", false));
        }
        if (c.cancelOnDevice) p.social->cancelLogIn();
        ASSERT_TRUE(pollUntil([&] { return answers > 0; }, 10));
        // A short extra spell of polling, so that a second answer would be counted before the
        // check for exactly one.
        pollUntil([] { return false; }, 0.3);
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(answer.ok());
        EXPECT_EQ(answer.cancelled, c.wantCancelled);
        // Looks at the first character: an empty text starts with the terminating zero and skips
        // the check.
        if (*c.wantError) {
            EXPECT_NE(answer.error.find(c.wantError), std::string::npos) << answer.error;
        }
        EXPECT_FALSE(p.social->isLoggedIn());
        EXPECT_TRUE(p.social->accessToken().empty());
        // An approval after the end comes too late to log this device in.
        decide(prompt->userCode, {"Bo"});
        // Long enough for a client that was still polling to pick up the late approval.
        pollUntil([] { return false; }, 1.5);
        EXPECT_FALSE(p.social->isLoggedIn());
        EXPECT_EQ(answers, 1);
        // Emptied at the end of each pass, so that the next case starts with its own player and
        // keeps no pointers to this one's.
        socials.clear();
        backends.clear();
    }
}

TEST_P(DeviceLogin, APollTooSoonIsToldToSlowDownAndTheLoginStillCompletes)
{
    start();
    // The device's clock runs a second ahead at every look, so it polls far too often.
    auto skew = std::make_shared<std::chrono::steady_clock::duration>();
    TestPlayer p = makePlayer("Cy");
    WebSocialNetwork::Config sc;
    sc.baseUrl = server->url();
    sc.dialogUrl = server->url();
    // The lead adds up with each reading: after ten readings the clock is 3 seconds ahead, so
    // waits between polls seem to pass early. The lambda holds the skew by shared pointer, so
    // copies of the config go on counting the same lead.
    sc.now = [skew] {
        *skew += std::chrono::milliseconds(300);
        return std::chrono::steady_clock::now() + *skew;
    };
    WebSocialNetwork hurried(*web, device, clientLog, sc);
    socials.push_back(&hurried);
    std::optional<DeviceLoginPrompt> prompt;
    std::optional<SocialAnswer> answer;
    hurried.logIn({"public_profile"}, owner, [&](const DeviceLoginPrompt& d) { prompt = d; },
                  [&](const SocialAnswer& a) { answer = a; });
    ASSERT_TRUE(pollUntil([&] { return prompt.has_value(); }));
    // The approval waits until the slow-down has been logged. Approving earlier could let the
    // login finish without ever having been told to slow down.
    ASSERT_TRUE(pollUntil([&] { return clientLog.count(LogLevel::Info, "poll more slowly") > 0; }, 5));
    EXPECT_TRUE(decide(prompt->userCode, {"Cy"}).contains("user_id"));
    // The wait is longer than elsewhere, since the client now polls less often.
    ASSERT_TRUE(pollUntil([&] { return answer.has_value(); }, 20));
    EXPECT_TRUE(answer->ok()) << answer->error;
    EXPECT_TRUE(hurried.isLoggedIn());
}

// The token has a plausible look but was never handed out. The refusal carries two numbers that
// must not be mixed up: errorCode 1013 names the reason, while httpCode 400 gives the kind of
// failure.
TEST_P(DeviceLogin, ATokenTheNetworkDidNotIssueIsRefusedByTheBackEnd)
{
    start();
    TestPlayer p = makePlayer("Di");
    std::optional<BackendError> error;
    p.backend->loginWithSocialToken(kTitle, "0123456789abcdef", true, owner,
                                    [](const BackendLoginResult&) { ADD_FAILURE() << "a made-up token logged in"; },
                                    [&](const BackendError& e) { error = e; });
    ASSERT_TRUE(pollUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->error, "InvalidFacebookToken");
    EXPECT_EQ(error->errorCode, 1013);
    EXPECT_EQ(error->httpCode, 400);
    EXPECT_FALSE(p.backend->isLoggedIn());
}

// Refusing the friends permission does not spoil the login. The game must be logged in and still
// know that the permission is missing, so both are checked.
TEST_P(DeviceLogin, AFriendsPermissionRefusedAtLoginIsKnownToTheGame)
{
    start();
    auto players = loginPlayers({{"Eve", true, false, "*"}});
    ASSERT_EQ(players.size(), 1u);
    EXPECT_TRUE(players[0].social->isLoggedIn());
    EXPECT_FALSE(players[0].social->hasPermission(SocialNetwork::kFriendsPermission));
}

// Each of the two suites needs its own instantiation.
TAVO_ON_EVERY_STORE(DeviceLogin);
TAVO_ON_EVERY_STORE(LoginThatEndsWithoutAToken);

}  // namespace
