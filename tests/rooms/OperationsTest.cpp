// What an operator relies on: the metrics endpoint and a graceful stop on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>
#include <thread>

#include "support/Polling.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string httpGet(unsigned short port, const std::string& target, int& status, const std::string& authorization = {})
{
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, "127.0.0.1");
    if (!authorization.empty()) request.set(http::field::authorization, authorization);
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    status = static_cast<int>(response.result_int());
    return response.body();
}

TEST(Operations, MetricsAreServedOnTheirOwnPortInPrometheusText)
{
    ServerConfig config = TestServer::quickConfig();
    config.metricsHost = "127.0.0.1";
    // Clients a and b use up both connections allowed from 127.0.0.1. The upgrade attempt below is
    // then the third, which gets the 503 and becomes the one address_connections refusal in the
    // metrics.
    config.maxConnectionsPerAddress = 2;
    TestServer server(config);
    ASSERT_NE(server.metricsPort(), 0);
    ASSERT_NE(server.metricsPort(), server.port());
    TestClient a, b;
    ASSERT_TRUE(a.connect(server));
    ASSERT_TRUE(b.connect(server));
    ASSERT_TRUE(a.create("Room1"));
    EXPECT_EQ(RawSocket::tryUpgrade(server.port(), "127.0.0.1").status, 503);
    int status = 0;
    const std::string text = httpGet(server.metricsPort(), "/metrics", status);
    EXPECT_EQ(status, 200);
    // The line break after a number pins the whole value, so "players 2" cannot match 20. The
    // per-second rate varies from run to run and is matched only up to its value. Two players are
    // expected with one room, since b counts without having joined any.
    for (const char* line : {"# TYPE tavo_rooms_rooms gauge\ntavo_rooms_rooms 1\n", "tavo_rooms_players 2\n",
                             "# TYPE tavo_rooms_messages_in_total counter\n", "tavo_rooms_messages_out_per_second ",
                             "tavo_rooms_refusals_total{reason=\"address_connections\"} 1\n",
                             "tavo_rooms_refusals_total{reason=\"guesses\"} 0\n", "tavo_rooms_queue_drops_total 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    httpGet(server.metricsPort(), "/other", status);
    EXPECT_EQ(status, 404);
}

// With a token file a scrape must bring the token; a wrong or missing one is a 401.
TEST(Operations, MetricsWithATokenFileAnswerOnlyTheBearerOfTheToken)
{
    const std::string file = ::testing::TempDir() + "/metrics-token-" + std::to_string(::getpid());
    {
        std::FILE* out = std::fopen(file.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("s3cret-token\n", out);
        std::fclose(out);
    }
    ServerConfig config = TestServer::quickConfig();
    config.metricsHost = "127.0.0.1";
    config.metricsTokenFile = file;
    TestServer server(config);
    struct Case {
        const char* authorization;
        int status;
    };
    for (const Case& c : {Case{"", 401}, Case{"Bearer wrong-token", 401}, Case{"Bearer s3cret-tokenX", 401},
                          Case{"s3cret-token", 401}, Case{"Bearer s3cret-token", 200}}) {
        int status = 0;
        const std::string text = httpGet(server.metricsPort(), "/metrics", status, c.authorization);
        EXPECT_EQ(status, c.status) << c.authorization;
        EXPECT_EQ(text.find("tavo_rooms_rooms"), c.status == 200 ? text.find("tavo_rooms_rooms") : std::string::npos);
    }
    std::remove(file.c_str());
}

// A burst of connections far over the cap: every one is answered 503 with the reason, none is
// reset, whether each refusal gets a session (up to the refusals allowed under way) or, beyond
// them, its answer straight from the accept.
void burstOfRefusals(std::size_t refusalsInFlight)
{
    ServerConfig config = TestServer::quickConfig();
    config.maxConnections = 10;
    config.maxRefusalsInFlight = refusalsInFlight;
    TestServer server(config);
    std::vector<std::unique_ptr<RawSocket>> held;
    for (int i = 0; i < 10; ++i) {
        held.push_back(std::make_unique<RawSocket>(server.port(), 0, "127.0.2." + std::to_string(i + 1)));
        ASSERT_TRUE(held.back()->hello());
    }
    constexpr int kBurst = 500;
    asio::io_context io;
    std::vector<std::unique_ptr<tcp::socket>> burst;
    const std::string upgrade =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    for (int i = 0; i < kBurst; ++i) {
        auto s = std::make_unique<tcp::socket>(io);
        s->open(tcp::v4());
        s->bind(tcp::endpoint(asio::ip::make_address("127.0.1." + std::to_string(i % 250 + 1)), 0));
        s->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
        beast::error_code ec;
        asio::write(*s, asio::buffer(upgrade), ec);  // a refusal may come before the request is all out
        burst.push_back(std::move(s));
    }
    int answered = 0, reset = 0, other = 0;
    for (auto& s : burst) {
        std::string text;
        beast::error_code ec;
        char chunk[1024];
        for (;;) {
            const std::size_t n = s->read_some(asio::buffer(chunk), ec);
            text.append(chunk, n);
            if (ec) break;
        }
        if (text.rfind("HTTP/1.1 503", 0) == 0 && text.find("the server is full") != std::string::npos) ++answered;
        else if (ec == asio::error::connection_reset) ++reset;
        else ++other;
    }
    EXPECT_EQ(answered, kBurst) << reset << " reset, " << other << " other";
}

TEST(Operations, EveryRefusalInABurstIsA503WithItsReason)
{
    burstOfRefusals(ServerConfig{}.maxRefusalsInFlight);
    burstOfRefusals(4);
}

// Binding to port 0 lets the system pick an unused port. The acceptor closes on return, which
// leaves the port for the child to bind.
unsigned short freePort()
{
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

// The real program: SIGTERM stops accepting, tells every client and exits within the grace.
TEST(Operations, SigtermSaysGoodbyeAndExitsWithinTheGrace)
{
    const unsigned short port = freePort();
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    // The listen text is built before the fork, so the child has nothing to do but replace itself
    // with the server. If that fails, _exit ends it without running the test program's exit
    // handlers or the remaining tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(TAVO_ROOMS_BINARY, TAVO_ROOMS_BINARY, "--listen", listen.c_str(), "--region", "test", "--log-level",
                "quiet", "--shutdown-grace", "2", "--threads", "4", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    TestClient client;
    client.rooms.setGameVersion("1");
    RoomServiceConfig config{"ws://" + listen + "/", "", "", ""};
    bool connected = false;
    // The child may not be listening yet, so refused attempts are repeated, with up to 100 pauses
    // of 50 ms, or 5 s of waiting in all.
    for (int attempt = 0; attempt < 100 && !connected; ++attempt) {
        // A "lost:" event left from the previous attempt would end the next poll at once.
        client.events.clear();
        ASSERT_TRUE(client.rooms.connect(config));
        connected = pollUntil({&client.rooms}, [&] { return client.rooms.isConnected() || client.events.find("lost:") != ""; }) &&
                    client.rooms.isConnected();
        if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(connected);
    // Two more players on the next threads, in one room of one of them: every thread says goodbye.
    TestClient host("Host"), guest("Guest");
    for (TestClient* c : {&host, &guest}) {
        c->rooms.setGameVersion("1");
        ASSERT_TRUE(c->rooms.connect(config));
        ASSERT_TRUE(pollUntil({&c->rooms}, [&] { return c->rooms.isConnected(); }));
    }
    ASSERT_TRUE(host.create("Last"));
    ASSERT_TRUE(guest.join("Last"));
    // Taken before the signal, so the limits below also cover the time spent waiting for the
    // goodbyes.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    for (TestClient* c : {&client, &host, &guest}) {
        EXPECT_TRUE(pollUntil({&c->rooms}, [&] { return c->events.find("lost:") != ""; }));
        EXPECT_EQ(c->events.find("lost:"), "lost:" + std::to_string(static_cast<int>(ReturnCode::ServerShuttingDown)));
    }
    int status = -1;
    pid_t done = 0;
    // With WNOHANG, waitpid returns 0 while the child runs and its process id once it has ended.
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A child that outlives the 10 s is killed and reaped so that it does not stay behind. The
    // variable done keeps its 0, so the next assertion still reports the failure.
    if (done == 0) ::kill(child, SIGKILL), ::waitpid(child, &status, 0);
    ASSERT_EQ(done, child) << "still running 10 s after SIGTERM";
    // A process ended by the signal itself does not count as exited, so the server must handle
    // SIGTERM and return 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The server was started with a grace of 2 s; the other 2 s are slack for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace
