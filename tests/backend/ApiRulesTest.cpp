/*
 * Sends good and bad requests to a started backend and checks the refusal the caller gets and,
 * after refused writes, that the stored values are unchanged. Requests take two routes: the game's
 * client, whose answers arrive through callbacks and must be polled for, and raw posts, which
 * expose the status and the JSON envelope and can carry malformed bodies. Each test calls start()
 * first, with options such as a short ticket lifetime, and logs players in afterwards where it
 * needs their tickets. The tests are parameterized by store.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/BackendFixture.h"
#include "support/Stores.h"

namespace {

using nlohmann::json;

class ApiRules : public BackendTest {};

TEST_P(ApiRules, ATicketWritesOnlyItsOwnPlayersStatistics)
{
    start();
    auto players = loginPlayers({{"Ann"}, {"Ben"}});
    // post() returns an optional error, so false means the write succeeded.
    ASSERT_FALSE(post(players[1], "Default", 6));

    // Through the game's client: the envelope's error reaches the caller.
    bool done = false;
    // Polling ends on either callback, so a write that wrongly succeeds fails at the error check
    // and not by running out of time.
    std::optional<BackendError> error;
    const json request = {{"PlayFabId", players[1].playFabId},
                          {"Statistics", {{{"StatisticName", "Default"}, {"Value", 99}}}}};
    players[0].backend->call("UpdatePlayerStatistics", request, true, owner, [&](const json&) { done = true; },
                             [&](const BackendError& e) { error = e; });
    ASSERT_TRUE(pollUntil([&] { return done || error; }));
    ASSERT_TRUE(error.has_value()) << "Ann wrote Ben's statistic";
    EXPECT_EQ(error->httpCode, 403);
    EXPECT_EQ(error->error, "NotAuthorized");
    EXPECT_EQ(error->errorCode, 1089);
    EXPECT_EQ(bestOf(players[1], "Default"), 6);
    // Ann has posted nothing yet, which bestOf reports as -1. A 99 here would mean the write had
    // landed on the ticket's holder.
    EXPECT_EQ(bestOf(players[0], "Default"), -1);

    // Naming one's own id is allowed.
    error.reset();
    done = false;
    players[0].backend->call("UpdatePlayerStatistics",
                             {{"PlayFabId", players[0].playFabId},
                              {"Statistics", {{{"StatisticName", "Default"}, {"Value", 3}}}}},
                             true, owner, [&](const json&) { done = true; }, [&](const BackendError& e) { error = e; });
    ASSERT_TRUE(pollUntil([&] { return done || error; }));
    EXPECT_TRUE(done);
    EXPECT_EQ(bestOf(players[0], "Default"), 3);
}

// One malformed request and the answer expected for it. The body is a std::string because one case
// is assembled at run time.
struct BadRequest {
    const char* name;
    const char* path;
    std::string body;
    int status;
    // Tested by reading its first character, so it may be empty but must not be null.
    const char* detailField;  // empty: no details expected
};

TEST_P(ApiRules, BadJsonAndBadFieldsGetTheEnvelopeAndChangeNothing)
{
    // The small cap lets a filler of 5000 characters go over the limit.
    start({"--max-body", "4096"});
    auto players = loginPlayers({{"Ann"}});
    TestPlayer& ann = players[0];
    // The starting value is 10 and the well-formed entries below carry 50, so a write that slipped
    // through would raise the best.
    ASSERT_FALSE(post(ann, "Default", 10));
    const std::string ticket = rawTicket(ann);
    ASSERT_FALSE(ticket.empty());

    const char* stats = "/Client/UpdatePlayerStatistics";
    const char* name = "/Client/UpdateUserTitleDisplayName";
    // Several cases sit just past a limit: 2147483648 is one more than a signed 32-bit integer
    // holds. The list with one good and one bad entry must name entry 1 and still leave the
    // statistic at 10, which shows that the good entry is not stored on its own.
    const std::vector<BadRequest> cases = {
        {"not JSON", stats, "{\"Statistics\": [", 400, ""},
        {"not an object", stats, "[1, 2]", 400, ""},
        {"no statistics", stats, "{}", 400, "Statistics"},
        {"statistics not a list", stats, R"({"Statistics": {"StatisticName": "Default", "Value": 50}})", 400, "Statistics"},
        {"empty list", stats, R"({"Statistics": []})", 400, "Statistics"},
        {"value a text", stats, R"({"Statistics": [{"StatisticName": "Default", "Value": "50"}]})", 400, "Statistics[0]"},
        {"value too large", stats, R"({"Statistics": [{"StatisticName": "Default", "Value": 2147483648}]})", 400,
         "Statistics[0]"},
        {"value a fraction", stats, R"({"Statistics": [{"StatisticName": "Default", "Value": 50.5}]})", 400,
         "Statistics[0]"},
        {"bad statistic name", stats, R"({"Statistics": [{"StatisticName": "De'fault; --", "Value": 50}]})", 400,
         "Statistics[0]"},
        {"one good, one bad", stats,
         R"({"Statistics": [{"StatisticName": "Default", "Value": 50}, {"StatisticName": "", "Value": 1}]})", 400,
         "Statistics[1]"},
        {"name too short", name, R"({"DisplayName": "ab"})", 400, "DisplayName"},
        {"name too long", name, R"({"DisplayName": "abcdefghijklmnopqrstuvwxyz"})", 400, "DisplayName"},
        {"name with a control character", name, "{\"DisplayName\": \"abc\\u0007def\"}", 400, "DisplayName"},
        {"name not a text", name, R"({"DisplayName": 12345})", 400, "DisplayName"},
        {"body over the cap", stats, R"({"Statistics": [{"StatisticName": "Default", "Value": 50}], "x": ")" +
                                         std::string(5000, 'a') + "\"}",
         413, ""},
    };
    for (const BadRequest& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same valid ticket, so the refusal comes from the body and not from
        // the login.
        Raw r = raw(c.path, c.body, ticket);
        EXPECT_EQ(r.status, c.status);
        // This has to stop the test, because value() throws on JSON that is not an object.
        ASSERT_TRUE(r.body.is_object()) << "no envelope";
        EXPECT_EQ(r.body.value("code", 0), c.status);
        // The oversized body shares this error name and number with the 400 cases; only its status
        // and code differ, at 413.
        EXPECT_EQ(r.body.value("error", ""), "InvalidParams");
        EXPECT_EQ(r.body.value("errorCode", 0), 1000);
        EXPECT_FALSE(r.body.value("errorMessage", "").empty());
        EXPECT_FALSE(r.body.contains("data"));
        if (*c.detailField) {
            ASSERT_TRUE(r.body.contains("errorDetails")) << r.body.dump();
            EXPECT_TRUE(r.body["errorDetails"].contains(c.detailField)) << r.body.dump();
        }
    }
    EXPECT_EQ(bestOf(ann, "Default"), 10) << "no bad request changed the statistic";
    std::optional<BackendAccountInfo> info;
    ann.backend->getAccountInfo("", owner, [&](const BackendAccountInfo& a) { info = a; },
                                [](const BackendError& e) { ADD_FAILURE() << e.errorMessage; });
    ASSERT_TRUE(pollUntil([&] { return info.has_value(); }));
    // The test never sets a display name successfully, so it still equals the social id.
    EXPECT_EQ(info->displayName, ann.socialId) << "no bad request changed the display name";
}

TEST_P(ApiRules, CallsWithoutAValidTicketAreRefused)
{
    start();
    for (const char* ticket : {"", "0000000000000000000000000000000000000000000000000000000000000000"}) {
        Raw r = raw("/Client/GetLeaderboard", R"({"StatisticName":"Default","StartPosition":0})", ticket);
        EXPECT_EQ(r.status, 401) << ticket;
        EXPECT_EQ(r.body.value("error", ""), "NotAuthenticated");
        EXPECT_EQ(r.body.value("errorCode", 0), 1074);
    }
    // The game's client refuses before sending when it holds no ticket.
    TestPlayer p = makePlayer("Nobody");
    std::optional<BackendError> error;
    p.backend->updateStatistics({{"Default", 5}}, owner, [] { ADD_FAILURE(); }, [&](const BackendError& e) { error = e; });
    ASSERT_TRUE(pollUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->error, "NotAuthenticated");
}

TEST_P(ApiRules, AnExpiredTicketIsRefused)
{
    // The first post has to finish within the one-second lifetime; the sleep of 1300 ms then
    // passes it with 300 ms to spare.
    start({"--ticket-lifetime", "1"});
    auto players = loginPlayers({{"Ann"}});
    ASSERT_FALSE(post(players[0], "Default", 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    // 40 is above the stored 4, so an accepted write would show in the final check.
    auto error = post(players[0], "Default", 40);
    ASSERT_TRUE(error.has_value()) << "a ticket past its lifetime still wrote";
    EXPECT_EQ(error->httpCode, 401);
    EXPECT_EQ(error->error, "NotAuthenticated");
    // A fresh login works again, and the rejected write changed nothing.
    const std::string ticket = rawTicket(players[0]);
    Raw r = raw("/Client/GetPlayerStatistics", "{}", ticket);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["data"]["Statistics"][0]["Value"], 4);
}

TEST_P(ApiRules, ALoginForAnotherTitleOrWithoutAnAccountIsRefused)
{
    start();
    auto players = loginPlayers({{"Ann"}});
    // The token comes from a completed login, which leaves the title as the reason for the
    // refusal.
    const std::string token = players[0].social->accessToken();
    Raw other = raw("/Client/LoginWithFacebook", json{{"TitleId", "OTHER"}, {"AccessToken", token}}.dump());
    EXPECT_EQ(other.body.value("error", ""), "InvalidTitleId");

    // Fay logs in to the social service only and never to the backend, so she has a token but no
    // account. The order matters: the user code must arrive before decide() can approve it, and
    // the token is read only after the login has reported success.
    TestPlayer fresh = makePlayer("Fay");
    std::string code;
    bool loggedIn = false;
    fresh.social->logIn({"public_profile"}, owner, [&](const DeviceLoginPrompt& d) { code = d.userCode; },
                        [&](const SocialAnswer& a) { loggedIn = a.ok(); });
    ASSERT_TRUE(pollUntil([&] { return !code.empty(); }));
    decide(code, {"Fay"});
    ASSERT_TRUE(pollUntil([&] { return loggedIn; }));
    Raw noAccount = raw("/Client/LoginWithFacebook",
                        json{{"TitleId", kTitle}, {"AccessToken", fresh.social->accessToken()}, {"CreateAccount", false}}
                            .dump());
    EXPECT_EQ(noAccount.body.value("error", ""), "AccountNotFound");
    EXPECT_EQ(noAccount.body.value("errorCode", 0), 1001);
}

TEST_P(ApiRules, RequestsBeyondTheRateFromOneAddressAreRefused)
{
    // With a rate of 2 the burst is 3 * 2 = 6, so about 14 of 20 quick requests are refused.
    // Asking for only 10 leaves room for four more to pass as the allowance refills during the
    // loop.
    start({"--rate-limit", "2"});
    int refused = 0, served = 0;
    for (int i = 0; i < 20; ++i) {
        Raw r = raw("/Client/GetAccountInfo", "{}");
        if (r.status == 429) {
            ++refused;
            EXPECT_EQ(r.body.value("error", ""), "APIClientRequestRateLimitExceeded");
            EXPECT_EQ(r.body.value("errorCode", 0), 1199);
        } else {
            // Counts any answer other than 429 as served, whatever its status, since only the rate
            // limit matters here.
            ++served;
        }
    }
    EXPECT_GE(served, 6) << "a burst of three times the rate passes";
    EXPECT_GE(refused, 10);
}

TEST_P(ApiRules, UnknownCallsGetTheEnvelope)
{
    start();
    Raw r = raw("/Client/DeleteEveryone", "{}");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body.value("code", 0), 404);
    EXPECT_EQ(r.body.value("error", ""), "InvalidAPIEndpoint");
}

// TEST_P bodies run only once their suite is instantiated with parameters, which this line does.
TAVO_ON_EVERY_STORE(ApiRules);

}  // namespace
