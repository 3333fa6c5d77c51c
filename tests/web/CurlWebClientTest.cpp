/*
 * Drives the real web client against a server on loopback and checks what reaches the callback. A
 * request is started with get() and its answer is handed over while the test polls, so tests wait
 * with webwait::pollUntil and often poll once more to catch an answer that should not come.
 * fetch() wraps this for a single request; the cancellation, lifetime and limit tests hold several
 * requests at once and order them by the server's delays. Each request is tied to a Lifetime,
 * usually the fixture's owner.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/RecordingLog.h"
#include "platform/web/CurlWebClient.h"
#include "support/LoopbackHttpServer.h"
#include "web/WebWait.h"

namespace {

using Reply = LoopbackHttpServer::Reply;

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

class CurlWebClientTest : public ::testing::Test {
protected:
    static CurlWebClient::Config loopbackConfig(std::size_t maxRequests = 32)
    {
        CurlWebClient::Config c;
        c.proxy = std::string();
        c.userAgent = "tavo-tests";
        c.maxRequests = maxRequests;
        return c;
    }

    // One request to the end: the single answer, or none when the callback never ran.
    std::optional<WebResponse> fetch(const std::string& url, const WebRequestOptions& options = {})
    {
        int calls = 0;
        // Stays empty when the wait runs out, so callers check it with ASSERT_TRUE before they
        // read it.
        std::optional<WebResponse> answer;
        web.get(url, owner, [&](const WebResponse& r) {
            ++calls;
            answer = r;
        }, options);
        EXPECT_EQ(calls, 0) << "answers come from poll(), never from get()";
        webwait::pollUntil(web, [&] { return calls > 0; });
        // One more poll gives a wrongly repeated answer the chance to show up.
        web.poll();
        EXPECT_LE(calls, 1) << "a request is answered once";
        return answer;
    }

    // Members end in reverse order: owner first, then the client, then the log it points to, and
    // the server last.
    LoopbackHttpServer server;
    RecordingLog log;
    CurlWebClient web{&log, loopbackConfig()};
    Lifetime owner;
};

struct BodyCase {
    const char* name;
    std::string body;
    const char* contentType;
};
// Prints only the name on failure; the largest body would put 900 KiB into the test output.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class BodiesArriveIntact : public CurlWebClientTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodiesArriveIntact, ExactlyAsServed)
{
    server.serve("/file", Reply{200, GetParam().body, GetParam().contentType});
    // The query does not matter to the server, but the answer must give back the full address that
    // was asked for.
    auto answer = fetch(server.url("/file?v=1"));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok()) << answer->error;
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, bytes(GetParam().body));
    EXPECT_EQ(answer->url, server.url("/file?v=1"));
    EXPECT_EQ(web.pendingCount(), 0u);
}

// Gives 512 bytes, each value twice, so zero bytes and line ends appear in the middle as well as
// near the start.
std::string everyByte()
{
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s + s;
}

// The large body is 921600 bytes, more than the server passes to one send, so the client has to
// join several pieces.
INSTANTIATE_TEST_SUITE_P(Table, BodiesArriveIntact,
                         ::testing::Values(BodyCase{"Text", "http://a.example/p.png&http://b.example/", "text/plain"},
                                           BodyCase{"Binary", everyByte(), "application/octet-stream"},
                                           BodyCase{"Empty", "", "text/plain"},
                                           BodyCase{"Large", std::string(900 * 1024, 'x'), "image/png"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CurlWebClientTest, StatusFromFourHundredUpIsAnError)
{
    // The server sends its page with every one of these, so an empty body shows that the client
    // dropped it.
    for (int status : {400, 403, 404, 500, 503}) {
        const std::string path = "/status" + std::to_string(status);
        server.serve(path, Reply{status, "the server's own error page"});
        auto answer = fetch(server.url(path));
        ASSERT_TRUE(answer) << status;
        EXPECT_FALSE(answer->ok()) << status;
        EXPECT_EQ(answer->status, status);
        EXPECT_NE(answer->error.find("HTTP status " + std::to_string(status)), std::string::npos) << answer->error;
        EXPECT_TRUE(answer->body.empty()) << "an error page is not a body";
    }
}

TEST_F(CurlWebClientTest, OnlyHttpAndHttpsAddressesAreFetched)
{
    const std::string port = std::to_string(server.port());
    const std::vector<std::string> refused = {
        "",
        "ftp://127.0.0.1:" + port + "/file",
        "file:///etc/passwd",
        "gopher://127.0.0.1:" + port + "/",
        "javascript:alert(1)",
        "127.0.0.1:" + port + "/file",
        "http://",
        "http://127.0.0.1:" + port + "/file with space",
        "http://127.0.0.1:" + port + "/file\n",
    };
    // The path has a good answer, so zero hits at the end means that no request for it was sent.
    server.serve("/file", "secret");
    for (const auto& url : refused) {
        auto answer = fetch(url);
        ASSERT_TRUE(answer) << url;
        EXPECT_FALSE(answer->ok()) << url;
        EXPECT_NE(answer->error.find("not an http or https address"), std::string::npos) << answer->error;
    }
    EXPECT_EQ(server.hits("/file"), 0);
}

TEST_F(CurlWebClientTest, RedirectsAreFollowedOnlyOnHttpAndOnlySoFar)
{
    server.serve("/final", "arrived");
    // The reply's fields go in order: status, body, content type, delay, length flag, headers. The
    // location is relative and must be resolved against the server's address.
    server.serve("/moved", Reply{302, "", "text/plain", 0, true, {{"Location", "/final"}}});
    server.serve("/to-file", Reply{302, "", "text/plain", 0, true, {{"Location", "file:///etc/passwd"}}});
    server.serve("/to-ftp", Reply{302, "", "text/plain", 0, true, {{"Location", "ftp://127.0.0.1/x"}}});
    server.serve("/loop", Reply{302, "", "text/plain", 0, true, {{"Location", "/loop"}}});

    auto moved = fetch(server.url("/moved"));
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->ok()) << moved->error;
    EXPECT_EQ(moved->text(), "arrived");

    for (const char* path : {"/to-file", "/to-ftp"}) {
        auto answer = fetch(server.url(path));
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok()) << path;
        EXPECT_NE(answer->error.find("redirected away from http and https"), std::string::npos) << answer->error;
    }

    WebRequestOptions few;
    // Three redirects after the first request make four hits; the redirect that would be the
    // fourth is not followed.
    few.maxRedirects = 3;
    auto loop = fetch(server.url("/loop"), few);
    ASSERT_TRUE(loop);
    EXPECT_NE(loop->error.find("too many redirects"), std::string::npos) << loop->error;
    EXPECT_EQ(server.hits("/loop"), 4) << "the first request and three redirects";
}

TEST_F(CurlWebClientTest, BodiesOverTheCapFailWithOrWithoutALength)
{
    WebRequestOptions options;
    options.maxBodyBytes = 1000;
    // With a length the client can see the size from the header; without one it has to count what
    // arrives.
    for (bool withLength : {true, false}) {
        server.serve("/big", Reply{200, std::string(50000, 'b'), "image/png", 0, withLength});
        auto answer = fetch(server.url("/big"), options);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok()) << "length sent: " << withLength;
        EXPECT_NE(answer->error.find("too large"), std::string::npos) << answer->error;
        EXPECT_TRUE(answer->body.empty());

        // The cap itself is allowed: 1000 bytes pass with a limit of 1000, whether or not the
        // length is sent.
        server.serve("/exact", Reply{200, std::string(1000, 'e'), "image/png", 0, withLength});
        auto exact = fetch(server.url("/exact"), options);
        ASSERT_TRUE(exact);
        EXPECT_TRUE(exact->ok()) << exact->error;
        EXPECT_EQ(exact->body.size(), 1000u);
    }
}

TEST_F(CurlWebClientTest, ASlowServerTimesOut)
{
    // The delay is far longer than the 200 ms limit, and the test does not wait it out, as the
    // server's stop() cuts it short.
    server.serve("/slow", Reply{200, "too late", "text/plain", 30});
    WebRequestOptions options;
    options.totalTimeoutMs = 200;
    auto answer = fetch(server.url("/slow"), options);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok());
    EXPECT_NE(answer->error.find("timed out"), std::string::npos) << answer->error;
}

TEST_F(CurlWebClientTest, AServerThatIsDownMeansNoConnection)
{
    const std::string url = server.url("/file");
    server.stop();
    auto answer = fetch(url);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok());
    EXPECT_EQ(answer->status, 0);
    EXPECT_NE(answer->error.find("no connection to " + url), std::string::npos) << answer->error;
}

TEST_F(CurlWebClientTest, ACancelledRequestIsNeverAnswered)
{
    server.serve("/slow", Reply{200, "answer", "text/plain", 0.3});
    bool cancelledRan = false;
    WebRequest cancelled = web.get(server.url("/slow"), owner, [&](const WebResponse&) { cancelledRan = true; });
    web.poll();
    EXPECT_TRUE(cancelled.pending());
    cancelled.cancel();
    EXPECT_FALSE(cancelled.pending());

    // A twin sent after it: once the twin is answered, the cancelled one would have been too.
    std::optional<WebResponse> twin;
    web.get(server.url("/slow"), owner, [&](const WebResponse& r) { twin = r; });
    ASSERT_TRUE(webwait::pollUntil(web, [&] { return twin.has_value(); }));
    web.poll();
    EXPECT_TRUE(twin->ok()) << twin->error;
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(web.pendingCount(), 0u);
    cancelled.cancel();  // harmless once over
}

TEST_F(CurlWebClientTest, AnAnswerForAnOwnerThatHasEndedIsDropped)
{
    server.serve("/slow", Reply{200, "answer", "text/plain", 0.3});
    server.serve("/fast", "answer");
    auto gone = std::make_unique<Lifetime>();
    auto goneAtOnce = std::make_unique<Lifetime>();
    // The callbacks hold a token of their own, which shows that they were released too.
    auto token = std::make_shared<int>(0);
    int dropped = 0;
    WebRequest whileInFlight =
        web.get(server.url("/slow"), *gone, [&dropped, token](const WebResponse&) { ++dropped; });
    WebRequest beforeAnyPoll =
        web.get(server.url("/fast"), *goneAtOnce, [&dropped, token](const WebResponse&) { ++dropped; });
    // Ends this owner before the client has been polled at all; the other one ends below only
    // after the server has the request.
    goneAtOnce.reset();
    // The hit is counted before the delay of 0.3 s starts, so the request is in flight and
    // unanswered when its owner goes.
    ASSERT_TRUE(webwait::pollUntil(web, [&] { return server.hits("/slow") == 1; }));
    gone.reset();
    EXPECT_FALSE(whileInFlight.pending());
    EXPECT_FALSE(beforeAnyPoll.pending());

    std::optional<WebResponse> twin;
    web.get(server.url("/slow"), owner, [&](const WebResponse& r) { twin = r; });
    ASSERT_TRUE(webwait::pollUntil(web, [&] { return twin.has_value(); }));
    web.poll();
    EXPECT_EQ(dropped, 0);
    // Each callback copied token; a count of 1 leaves only the local one, even though both
    // WebRequest handles still exist.
    EXPECT_EQ(token.use_count(), 1) << "the client let go of dropped callbacks";
    EXPECT_EQ(web.pendingCount(), 0u);
}

TEST_F(CurlWebClientTest, ACallbackMayStartAndCancelRequests)
{
    server.serve("/first", "one");
    server.serve("/second", "two");
    server.serve("/slow", Reply{200, "three", "text/plain", 0.2});
    std::vector<std::string> seen;
    // The delay of 0.2 s keeps this one open while /first answers and cancels it.
    WebRequest slow = web.get(server.url("/slow"), owner, [&](const WebResponse& r) { seen.push_back(r.text()); });
    web.get(server.url("/first"), owner, [&](const WebResponse& r) {
        seen.push_back(r.text());
        slow.cancel();
        // Started from inside poll(), so the client must cope with a new request and a cancelled
        // one while it hands out answers.
        web.get(server.url("/second"), owner, [&](const WebResponse& r2) { seen.push_back(r2.text()); });
    });
    ASSERT_TRUE(webwait::pollUntil(web, [&] { return seen.size() >= 2; }));
    // Two texts could be in before everything is over; the list is compared once nothing is
    // pending, so a late "three" would show.
    ASSERT_TRUE(webwait::pollUntil(web, [&] { return web.pendingCount() == 0; }));
    web.poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
}

TEST_F(CurlWebClientTest, RequestsBeyondTheLimitFailAtOnce)
{
    // A client of its own with room for two requests, as the fixture's allows 32.
    CurlWebClient small(&log, loopbackConfig(2));
    server.serve("/slow", Reply{200, "answer", "text/plain", 0.2});
    std::vector<WebResponse> answers;
    for (int i = 0; i < 3; ++i)
        small.get(server.url("/slow"), owner, [&](const WebResponse& r) { answers.push_back(r); });
    ASSERT_TRUE(webwait::pollUntil(small, [&] { return answers.size() == 3; }));
    // The third request is refused without waiting for the server, so its error is the first
    // answer, ahead of the two that take 0.2 s.
    EXPECT_NE(answers[0].error.find("too many web requests"), std::string::npos) << answers[0].error;
    EXPECT_TRUE(answers[1].ok()) << answers[1].error;
    EXPECT_TRUE(answers[2].ok()) << answers[2].error;
}

}  // namespace
