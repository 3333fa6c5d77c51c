#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "support/BackendFixture.h"
#include "support/BackendProcess.h"
#include "support/Stores.h"

namespace {

using json = nlohmann::json;

// The stand-in's device login driven as raw HTTP: a code, a person's answer, the device's poll.
struct DeviceLogin {
    int port;
    std::string code;
    std::string userCode;

    explicit DeviceLogin(int p) : port(p)
    {
        httplib::Client http("127.0.0.1", port);
        auto res = http.Post("/device/login", httplib::Params{{"scope", "public_profile,user_friends"}});
        if (!res) return;
        const json j = json::parse(res->body, nullptr, false);
        code = j.value("code", "");
        userCode = j.value("user_code", "");
    }
    struct Answer {
        int status = 0;
        json body;
    };
    Answer approve(const std::string& name, const std::string& password) const
    {
        httplib::Client http("127.0.0.1", port);
        auto res = http.Post("/device/approve", httplib::Params{{"user_code", userCode},
                                                                 {"name", name},
                                                                 {"password", password},
                                                                 {"decision", "approve"},
                                                                 {"friends", "granted"},
                                                                 {"befriend", "*"}});
        if (!res) return {};
        return {res->status, json::parse(res->body, nullptr, false)};
    }
    // The access token once approved; empty when the poll says anything else.
    std::string token() const
    {
        httplib::Client http("127.0.0.1", port);
        auto res = http.Post("/device/login_status", httplib::Params{{"code", code}});
        if (!res) return {};
        return json::parse(res->body, nullptr, false).value("access_token", "");
    }
};

class Accounts : public BackendTest {};

TEST_P(Accounts, ALoginUnderAnExistingNameNeedsThatAccountsPassword)
{
    start();
    DeviceLogin first(server->port());
    auto made = first.approve("Ann", "ann's own secret");
    ASSERT_EQ(made.status, 200) << made.body;
    const std::string annId = made.body.value("user_id", "");

    // Someone else's device, approved under Ann's name: refused without her password, and the
    // device is still waiting (no token).
    DeviceLogin attacker(server->port());
    for (const char* guess : {"", "ann", "ann's own secreT", "ann's own secret "}) {
        auto refused = attacker.approve("Ann", guess);
        EXPECT_EQ(refused.status, 403) << "guess '" << guess << "'";
        EXPECT_EQ(refused.body["error"].value("reason", ""), "invalid_password");
    }
    EXPECT_EQ(attacker.token(), "");

    // Ann herself on a second device: her password gives her own account back.
    DeviceLogin again(server->port());
    auto ok = again.approve("Ann", "ann's own secret");
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body.value("user_id", ""), annId);
    EXPECT_NE(again.token(), "");

    // A new name needs a password long enough.
    DeviceLogin fresh(server->port());
    EXPECT_EQ(fresh.approve("Bob", "short").status, 400);
    EXPECT_EQ(fresh.approve("Bob", std::string(129, 'x')).status, 400);
    EXPECT_EQ(fresh.approve("Bob", "long enough").status, 200);

    // No password reaches the log.
    EXPECT_EQ(server->log().find("ann's own secret"), std::string::npos);
    EXPECT_EQ(server->log().find("long enough"), std::string::npos);
}

TEST_P(Accounts, AccountsOutliveARestartAndOneNameIsOneAccountWhateverItsCase)
{
    start();
    DeviceLogin first(server->port());
    auto made = first.approve("Zoë", "zoë's own secret");
    ASSERT_EQ(made.status, 200) << made.body;
    const std::string id = made.body.value("user_id", "");
    // The same name in other letter case or composition is the same account.
    for (const char* same : {"ZOË", "zoe\xCC\x88"}) {
        DeviceLogin other(server->port());
        EXPECT_EQ(other.approve(same, "someone else's secret").status, 403) << same;
    }
    ASSERT_EQ(server->stop(), 0);
    start();
    DeviceLogin wrong(server->port());
    EXPECT_EQ(wrong.approve("Zoë", "a new owner's secret").status, 403) << "the name is still hers after a restart";
    DeviceLogin again(server->port());
    auto back = again.approve("Zoë", "zoë's own secret");
    ASSERT_EQ(back.status, 200);
    EXPECT_EQ(back.body.value("user_id", ""), id);
}

TEST_P(Accounts, FailedApprovalsAreCappedPerNameAndPerAddress)
{
    start();
    for (const char* name : {"Ann", "Ben", "Cat", "Dan"}) {
        DeviceLogin d(server->port());
        ASSERT_EQ(d.approve(name, passwordOf(name)).status, 200) << name;
    }
    DeviceLogin d(server->port());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.approve("Ann", "wrong password").status, 403);
    // Five failures lock the name, even for the right password, while other names still work.
    auto locked = d.approve("Ann", passwordOf("Ann"));
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.body["error"].value("reason", ""), "rate_limited");
    EXPECT_EQ(d.approve("Ben", passwordOf("Ben")).status, 200);

    // Twenty failures from one address lock the address, whatever the name.
    for (const char* name : {"Cat", "Dan"})
        for (int i = 0; i < 5; ++i) {
            DeviceLogin e(server->port());
            EXPECT_EQ(e.approve(name, "wrong password").status, 403) << name;
        }
    DeviceLogin last(server->port());
    for (int i = 0; i < 5; ++i) last.approve("Ben", "wrong password");
    EXPECT_EQ(last.approve("Eve", passwordOf("Eve")).status, 429) << "the address made 20 failed tries";
    EXPECT_NE(server->log().find("device_code_too_many_tries"), std::string::npos);
}

TEST_P(Accounts, WithTheStandInOffLoginsAreCheckedAgainstTheSocialNetwork)
{
    // The "real" network: another process that serves the graph routes, on its own store.
    TestStore networkStore("sqlite");
    BackendProcess network(networkStore.spec(), {"--device-interval", "1"});
    ASSERT_TRUE(network.ready()) << network.failure();
    start({"--no-stand-in", "--social-network", network.url()});

    DeviceLogin d(network.port());
    ASSERT_EQ(d.approve("Ann", passwordOf("Ann")).status, 200);
    const std::string token = d.token();
    ASSERT_NE(token, "");

    const json login = {{"TitleId", kTitle}, {"AccessToken", token}, {"CreateAccount", true}};
    Raw ok = raw("/Client/LoginWithFacebook", login.dump());
    ASSERT_EQ(ok.status, 200) << ok.body;
    const std::string playFabId = ok.body["data"].value("PlayFabId", "");
    EXPECT_NE(playFabId, "");
    Raw same = raw("/Client/LoginWithFacebook", login.dump());
    EXPECT_EQ(same.body["data"].value("PlayFabId", ""), playFabId) << "the same person is the same player";

    const json forged = {{"TitleId", kTitle}, {"AccessToken", token + "x"}, {"CreateAccount", true}};
    Raw refused = raw("/Client/LoginWithFacebook", forged.dump());
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body.value("error", ""), "InvalidFacebookToken");

    // This back-end has no stand-in of its own: nobody can approve a login here.
    httplib::Client http("127.0.0.1", server->port());
    auto none = http.Post("/device/login", httplib::Params{{"scope", "public_profile"}});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);
    auto health = http.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(json::parse(health->body).value("standIn", true), false);
}

TEST_P(Accounts, ATicketWorksOnlyForItsOwnTitle)
{
    start();
    auto players = loginPlayers({{"Ann"}});
    ASSERT_EQ(players.size(), 1u);
    // A second process for another title on the same store.
    BackendProcess other(store->spec(), {"--title-id", "OTHER"});
    ASSERT_TRUE(other.ready()) << other.failure();
    const std::string ticket = rawTicket(players[0]);
    ASSERT_NE(ticket, "");
    httplib::Client http("127.0.0.1", other.port());
    auto res = http.Post("/Client/GetAccountInfo", httplib::Headers{{"X-Authorization", ticket}}, "{}",
                         "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(raw("/Client/GetAccountInfo", "{}", ticket).status, 200);
}

TAVO_ON_EVERY_STORE(Accounts);

}  // namespace
