/*
 * Carries the shared steps of the backend tests: it opens the store, starts the server and drives
 * the asynchronous clients as if they were synchronous. SetUp prepares the store and the web
 * client, and start has to follow before anything that needs the server's address. The client
 * helpers send a request whose callbacks set local variables, then call pollUntil, which moves all
 * registered clients along until the answer is in. The approve and raw helpers go round those
 * clients with a blocking HTTP connection of their own.
 */
#include "support/BackendFixture.h"

#include <httplib.h>

#include <chrono>
#include <thread>

void BackendTest::SetUp()
{
    store = std::make_unique<TestStore>(GetParam());
    // The skip returns from SetUp at once, and googletest then leaves out the test body, so
    // nothing runs without a store.
    if (!store->available()) GTEST_SKIP() << store->skipReason();
    CurlWebClient::Config c;
    c.proxy = std::string();
    c.userAgent = "tavo-backend-tests";
    c.maxRequests = 256;
    web = std::make_unique<CurlWebClient>(&clientLog, c);
}

void BackendTest::start(const std::vector<std::string>& extra)
{
    // The tests' clients send many requests at once, all from 127.0.0.1.
    std::vector<std::string> args = {"--device-interval", "1", "--title-id", kTitle, "--max-in-flight-per-address", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    server = std::make_unique<BackendProcess>(store->spec(), args);
    ASSERT_TRUE(server->ready()) << server->failure();
}

bool BackendTest::pollUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        // Callbacks run only while the clients are polled here, so a test that waits in another
        // way would never see its answer.
        web->poll();
        for (auto* s : socials) s->poll();
        for (auto* b : backends) b->poll();
        web->waitForActivity(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TestPlayer BackendTest::makePlayer(const std::string& name)
{
    TestPlayer p;
    p.name = name;
    WebSocialNetwork::Config sc;
    sc.baseUrl = server->url();
    sc.dialogUrl = server->url();
    sc.appId = "tavo-tests";
    p.social = std::make_unique<WebSocialNetwork>(*web, device, clientLog, sc);
    p.backend = std::make_unique<WebGameBackend>(*web, clientLog, WebGameBackend::Config{server->url()});
    p.backend->setTitleId(kTitle);
    // These plain pointers stay valid when the TestPlayer is moved, since its unique_ptrs keep the
    // same objects. The player must live for as long as the fixture goes on polling.
    socials.push_back(p.social.get());
    backends.push_back(p.backend.get());
    return p;
}

nlohmann::json BackendTest::decide(const std::string& userCode, const Approval& a)
{
    httplib::Client http("127.0.0.1", server->port());
    httplib::Params form{{"user_code", userCode},
                         {"name", a.name},
                         {"decision", a.approve ? "approve" : "decline"},
                         {"friends", a.grantFriends ? "granted" : "refused"},
                         {"befriend", a.befriend},
                         {"password", a.password.empty() ? passwordOf(a.name) : a.password}};
    auto res = http.Post("/device/approve", form);
    // No answer gives a JSON null and an unreadable body a discarded value. For both, contains is
    // false, which loginPlayers relies on.
    if (!res) return nullptr;
    return nlohmann::json::parse(res->body, nullptr, false);
}

int BackendTest::submitApprovePage(const std::string& userCode, const std::string& name)
{
    httplib::Client http("127.0.0.1", server->port());
    auto page = http.Get("/device");
    // Fetches the page first, as a browser would. A missing page, a page without a form and a
    // failed post all give 0; otherwise the result is the status of the post.
    if (!page || page->body.find("<form") == std::string::npos) return 0;
    httplib::Params form{{"user_code", userCode}, {"name", name}, {"friends", "granted"}, {"befriend", "*"},
                         {"decision", "approve"}, {"password", passwordOf(name)}};
    auto res = http.Post("/device", form);
    return res ? res->status : 0;
}

std::vector<TestPlayer> BackendTest::loginPlayers(const std::vector<Approval>& people)
{
    std::vector<TestPlayer> players;
    // All players are made before the first login, because later callbacks keep references to the
    // elements and a growing vector would move them.
    for (const auto& a : people) players.push_back(makePlayer(a.name));
    // 0 means still open, 1 logged in and -1 refused. The wait below ends when no 0 is left, so a
    // refusal does not hold it up.
    std::vector<int> answers(people.size(), 0);
    // One after the other on the stand-in, so that "befriend everyone here" sees those before.
    for (std::size_t i = 0; i < people.size(); ++i) {
        std::string code;
        players[i].social->logIn({"public_profile", "email", "user_friends"}, owner,
                                 [&code](const DeviceLoginPrompt& p) { code = p.userCode; },
                                 [&answers, i](const SocialAnswer& a) { answers[i] = a.ok() ? 1 : -1; });
        // The code has to arrive before it can be approved, and the variable it is written to
        // lasts for this round only.
        EXPECT_TRUE(pollUntil([&] { return !code.empty(); })) << "no login code for " << people[i].name;
        EXPECT_TRUE(decide(code, people[i]).contains("user_id"));
    }
    EXPECT_TRUE(pollUntil([&] {
        for (int a : answers)
            if (a == 0) return false;
        return true;
    }));
    int loggedIn = 0;
    for (auto& p : players) {
        p.socialId = p.social->userId();
        p.backend->loginWithSocialToken(kTitle, p.social->accessToken(), true, owner,
                                        [&p, &loggedIn](const BackendLoginResult& r) {
                                            p.playFabId = r.playFabId;
                                            ++loggedIn;
                                        },
                                        [](const BackendError& e) { ADD_FAILURE() << e.error << ": " << e.errorMessage; });
    }
    // The display names below need a back-end session, so all logins must be through first. An
    // error is reported at once but not counted.
    EXPECT_TRUE(pollUntil([&] { return loggedIn == static_cast<int>(players.size()); }));
    int named = 0;
    for (auto& p : players)
        p.backend->updateDisplayName(p.socialId, owner, [&named](const std::string&) { ++named; },
                                     [](const BackendError& e) { ADD_FAILURE() << e.error << ": " << e.errorMessage; });
    EXPECT_TRUE(pollUntil([&] { return named == static_cast<int>(players.size()); }));
    return players;
}

// Hands a refusal back instead of failing the test, so a test can expect one; an empty result
// means success. Both callbacks set done, so an error ends the wait too.
std::optional<BackendError> BackendTest::post(TestPlayer& p, const std::string& stat, int value)
{
    bool done = false;
    std::optional<BackendError> error;
    p.backend->updateStatistics({{stat, value}}, owner, [&] { done = true; }, [&](const BackendError& e) {
        error = e;
        done = true;
    });
    EXPECT_TRUE(pollUntil([&] { return done; }));
    return error;
}

std::vector<PlayerLeaderboardEntry> BackendTest::board(TestPlayer& p, bool friends, int start, int count)
{
    bool done = false;
    std::vector<PlayerLeaderboardEntry> rows;
    auto ok = [&](const std::vector<PlayerLeaderboardEntry>& r) {
        rows = r;
        done = true;
    };
    // Unlike in post, an error fails the test here, and the caller gets an empty list.
    auto failed = [&](const BackendError& e) {
        ADD_FAILURE() << e.error << ": " << e.errorMessage;
        done = true;
    };
    if (friends)
        p.backend->getFriendLeaderboard("Default", start, count, true, owner, ok, failed);
    else
        p.backend->getLeaderboard("Default", start, count, owner, ok, failed);
    EXPECT_TRUE(pollUntil([&] { return done; }));
    return rows;
}

int BackendTest::bestOf(TestPlayer& p, const std::string& stat)
{
    bool done = false;
    // -1 remains when the server's answer does not contain the statistic.
    int value = -1;
    p.backend->getStatistics({stat}, owner, [&](const std::vector<StatisticValue>& v) {
        for (const auto& s : v)
            if (s.statisticName == stat) value = s.value;
        done = true;
    }, [&](const BackendError& e) {
        ADD_FAILURE() << e.error << ": " << e.errorMessage;
        done = true;
    });
    EXPECT_TRUE(pollUntil([&] { return done; }));
    return value;
}

BackendTest::Raw BackendTest::raw(const std::string& path, const std::string& body, const std::string& ticket,
                                  const std::string& contentType)
{
    httplib::Client http("127.0.0.1", server->port());
    httplib::Headers headers;
    // Without a ticket the header is left out entirely, which allows requests from a caller who is
    // not logged in.
    if (!ticket.empty()) headers.emplace("X-Authorization", ticket);
    auto res = http.Post(path, headers, body, contentType);
    Raw r;
    // Status 0 and a null body mean that no answer came.
    if (!res) return r;
    r.status = res->status;
    r.body = nlohmann::json::parse(res->body, nullptr, false);
    return r;
}

std::string BackendTest::rawTicket(TestPlayer& p)
{
    const nlohmann::json login = {{"TitleId", kTitle}, {"AccessToken", p.social->accessToken()}, {"CreateAccount", true}};
    Raw r = raw("/Client/LoginWithFacebook", login.dump());
    // An answer without data gives an empty ticket, which raw in turn sends as no ticket at all.
    if (!r.body.is_object() || !r.body.contains("data")) return {};
    return r.body["data"].value("SessionTicket", "");
}
