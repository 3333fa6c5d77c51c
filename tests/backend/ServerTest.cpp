/*
 * Runs the backend as a process of its own and checks its health reply, its clean end, the records
 * that outlive it, HTTPS and its command line. The Server tests take the store as their parameter
 * and talk to the fixture's server, which start() or the test itself must set up before the first
 * request. The command-line test needs no fixture: it runs the binary with given options and reads
 * the exit code and output.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include "platform/device/RecordingLog.h"
#include "platform/web/CurlWebClient.h"
#include "support/BackendFixture.h"
#include "support/BackendProcess.h"
#include "support/Stores.h"
#include "support/TestCertificate.h"

namespace {

class Server : public BackendTest {};

TEST_P(Server, AnswersHealthAndEndsCleanlyOnSigterm)
{
    start();
    httplib::Client http("127.0.0.1", server->port());
    auto health = http.Get("/health");
    // The result is empty when no reply came, so it must be tested before it is dereferenced.
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto body = nlohmann::json::parse(health->body);
    EXPECT_EQ(body["status"], "ok");
    // The test parameter is also the store name that the server reports.
    EXPECT_EQ(body["store"], GetParam());
    EXPECT_EQ(server->stop(), 0);
    EXPECT_NE(server->log().find("event=stopped"), std::string::npos);
}

TEST_P(Server, KeepsItsRecordsAcrossARestart)
{
    start();
    auto players = loginPlayers({{"Ann"}});
    ASSERT_FALSE(post(players[0], "Default", 21));
    const std::string token = players[0].social->accessToken();
    // The first process must have ended without error before a second one is started on its
    // records.
    ASSERT_EQ(server->stop(), 0);
    // The stand-in forgets its tokens with the process; the store keeps the player and the score.
    start();
    TestPlayer again = makePlayer("Ann");
    std::string code;
    bool ok = false;
    // Login takes two callbacks: the first delivers the code, which decide() approves before the
    // second can report success. A failed login leaves ok false, so the last wait fails the test.
    again.social->logIn({"public_profile"}, owner, [&](const DeviceLoginPrompt& d) { code = d.userCode; },
                        [&](const SocialAnswer& a) { ok = a.ok(); });
    ASSERT_TRUE(pollUntil([&] { return !code.empty(); }));
    decide(code, {"Ann"});
    ASSERT_TRUE(pollUntil([&] { return ok; }));
    Raw board = raw("/Client/GetLeaderboard", R"({"StatisticName":"Default","StartPosition":0})", rawTicket(again));
    ASSERT_EQ(board.status, 200);
    // Nothing was posted after the restart, so a single row with 21 must come from the store.
    ASSERT_EQ(board.body["data"]["Leaderboard"].size(), 1u);
    EXPECT_EQ(board.body["data"]["Leaderboard"][0]["StatValue"], 21);
}

TEST_P(Server, SpeaksHttpsWithACertificate)
{
    TestCertificate cert;
    // Built by hand instead of through start() to pass the two TLS options, so the test checks
    // ready() itself.
    server = std::make_unique<BackendProcess>(store->spec(), std::vector<std::string>{"--tls-cert", cert.certFile(),
                                                                                      "--tls-key", cert.keyFile()});
    ASSERT_TRUE(server->ready()) << server->failure();
    RecordingLog log;
    CurlWebClient::Config c;
    c.proxy = std::string();
    // The server's own certificate serves as the trust root, so the client can verify it without
    // the system's list.
    c.caBundle = cert.certFile();
    CurlWebClient secure(&log, c);
    std::optional<WebResponse> answer;
    Lifetime life;
    secure.get("https://127.0.0.1:" + std::to_string(server->port()) + "/health", life,
               [&](const WebResponse& r) { answer = r; });
    // The bound of 2000 rounds turns a server that never answers into a failed check rather than
    // an endless loop.
    for (int i = 0; i < 2000 && !answer; ++i) {
        secure.poll();
        secure.waitForActivity(5);
    }
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok()) << answer->error;
    EXPECT_NE(answer->text().find("\"ok\""), std::string::npos);
}

TAVO_ON_EVERY_STORE(Server);

TEST(BackendCommandLine, HelpNamesEveryOptionAndBadOptionsAreRefused)
{
    BackendRun help = runBackendBinary("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--listen", "--store", "--tls-cert", "--tls-key", "--no-stand-in", "--ticket-lifetime",
                               "--rate-limit", "--max-body", "postgresql://"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;

    for (const char* bad : {"--listen nowhere", "--tls-cert only.pem", "--rate-limit many", "--frobnicate 1",
                            "--store mysql://root:secretpw@db/x"}) {
        // Port 0 lets the system pick a free port, so a busy port cannot be the reason for a
        // nonzero exit.
        BackendRun r = runBackendBinary(std::string(bad) + " --listen 127.0.0.1:0");
        EXPECT_NE(r.exitCode, 0) << bad;
        EXPECT_EQ(r.output.find("secretpw"), std::string::npos) << "a password in a store address is never repeated";
    }
    // Addresses follow the rules tavo-rooms reads them by (server/common).
    for (const char* bad : {"::1:7800", "127.0.0.1:65536", ":7800", "[::1]"}) {
        // Each address breaks the HOST:PORT form in its own way: an IPv6 host without brackets, a
        // port one above the highest (65535), no host, no port. The quotes keep a shell from
        // reading [::1] as a pattern.
        BackendRun r = runBackendBinary(std::string("--listen '") + bad + "'");
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.output.find(std::string("--listen wants HOST:PORT, got ") + bad), std::string::npos) << r.output;
    }
    // The option is the last word, so nothing follows that could be its value.
    BackendRun last = runBackendBinary("--listen");
    EXPECT_EQ(last.exitCode, 2);
    EXPECT_NE(last.output.find("--listen needs a value"), std::string::npos) << last.output;
}

}  // namespace
