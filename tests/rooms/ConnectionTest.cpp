/*
 * Runs clients against servers started inside the tests and checks how a connection begins, stays
 * up, is refused and ends. The calls on a client's rooms start work whose result shows up later,
 * so the tests make a call, poll until a condition holds, and then compare the client's state and
 * its recorded event strings. An unwanted end is recorded as "lost:" with the numeric ReturnCode,
 * a requested one as "disconnected". A client that is left out of the polling makes no progress,
 * which is why the waits name the clients they depend on.
 */
#include <gtest/gtest.h>

#include "support/Polling.h"
#include "support/TestCertificate.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

// Builds the whole event text, so that a comparison checks the reason too; a search for the bare
// prefix "lost:" tells just that some loss was recorded, and gives an empty string when there was
// none.
std::string lost(ReturnCode code)
{
    return "lost:" + std::to_string(static_cast<int>(code));
}

TEST(Connection, ServerStoppingIsAConnectionLostForEveryone)
{
    // Held by pointer because the test replaces it further down. The new server is built before
    // the assignment destroys the stopped one.
    auto server = std::make_unique<TestServer>();
    TestClient inRoom("A"), inLobby("B"), idle("C");
    for (TestClient* c : {&inRoom, &inLobby, &idle}) ASSERT_TRUE(c->connect(*server));
    ASSERT_TRUE(inRoom.create("Room1"));
    inLobby.rooms.joinLobby();
    // Joining the lobby completes during polling. Without this wait the server could stop before B
    // is in the lobby, and that state would go untested.
    ASSERT_TRUE(pollUntil({&inLobby.rooms}, [&] { return inLobby.rooms.isInLobby(); }));

    server->stop();
    // The three clients are polled together and the wait ends when the last of them has recorded
    // its loss, so the checks below don't depend on who notices first.
    ASSERT_TRUE(pollUntil({&inRoom.rooms, &inLobby.rooms, &idle.rooms}, [&] {
        return inRoom.events.find("lost:") != "" && inLobby.events.find("lost:") != "" && idle.events.find("lost:") != "";
    }));
    for (const TestClient* c : {&inRoom, &inLobby, &idle}) {
        EXPECT_TRUE(c->events.has(lost(ReturnCode::ServerShuttingDown)));
        EXPECT_FALSE(c->rooms.isConnected());
        EXPECT_FALSE(c->rooms.isInRoom());
        EXPECT_FALSE(c->rooms.isInLobby());
        EXPECT_EQ(c->rooms.regionCode(), "");
    }
    // The room's player list is emptied along with the connection, but no "leftRoom" is recorded:
    // the game hears of one ending, the loss, and not of two.
    EXPECT_EQ(inRoom.rooms.currentRoom().playerCount(), 0);
    EXPECT_FALSE(inRoom.events.has("leftRoom"));

    // Once a server is back the same client connects again.
    server = std::make_unique<TestServer>();
    EXPECT_TRUE(inRoom.connect(*server));
    EXPECT_TRUE(inRoom.create("Room1"));
}

TEST(Connection, ConnectionsThatCannotBeMadeAreReported)
{
    TestServer server;
    // A connection can fail in two ways: connect() returns false at once, or it returns true and
    // the failure comes during polling. connectAccepted tells which one a row expects; both must
    // end in a "lost:" event.
    struct Case {
        const char* what;
        std::string url;
        std::string version;
        std::string region;
        ReturnCode expected;
        bool connectAccepted;
    };
    // The probe server is destroyed when the lambda returns, which leaves a port number that was
    // just in use and has no test server behind it any more.
    const unsigned short closedPort = [] {
        TestServer probe;
        return probe.port();
    }();
    const std::vector<Case> cases = {
        {"not a WebSocket address", "http://127.0.0.1:1/", "1", "", ReturnCode::ConnectionFailed, false},
        {"no game version", server.url(), "", "", ReturnCode::ConnectionFailed, false},
        {"nobody listening", "ws://127.0.0.1:" + std::to_string(closedPort) + "/", "1", "", ReturnCode::ConnectionFailed, true},
        {"another region", server.url(), "1", "eu", ReturnCode::WrongRegion, true},
        {"plain client, TLS expected", "wss://127.0.0.1:" + std::to_string(server.port()) + "/", "1", "",
         ReturnCode::ConnectionFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh client for each row keeps an earlier row's "lost:" event from satisfying the
        // wait below.
        TestClient client("X");
        // The version is set on the client while the config's own version field stays empty, so
        // the "no game version" row has none in either place.
        client.rooms.setGameVersion(c.version);
        EXPECT_EQ(client.rooms.connect(RoomServiceConfig{c.url, c.region, "", ""}), c.connectAccepted);
        ASSERT_TRUE(pollUntil({&client.rooms}, [&] { return client.events.find("lost:") != ""; }));
        EXPECT_EQ(client.events.find("lost:"), lost(c.expected));
        EXPECT_FALSE(client.events.has("connected:test"));
        EXPECT_FALSE(client.rooms.isConnected());
    }
}

TEST(Connection, AMatchingRegionAndTheConfiguredVersionConnect)
{
    TestServer server;
    TestClient client("X");
    // Here the version comes in through the config, without setGameVersion(). The check below that
    // gameVersion() is still empty shows that connecting doesn't write the config's version into
    // the client's own setting.
    ASSERT_TRUE(client.rooms.connect(RoomServiceConfig{server.url(), "test", "7", ""}));
    ASSERT_TRUE(pollUntil({&client.rooms}, [&] { return client.rooms.isConnected(); }));
    EXPECT_EQ(client.events.events, (std::vector<std::string>{"connected:test"}));
    EXPECT_EQ(client.rooms.gameVersion(), "");
    // A second connect keeps the open connection.
    EXPECT_FALSE(client.rooms.connect(RoomServiceConfig{server.url(), "", "7", ""}));
    // A few more rounds give a wrongly started second connection the time to disturb the first.
    pollRounds({&client.rooms}, 5);
    EXPECT_TRUE(client.rooms.isConnected());
}

TEST(Connection, DisconnectSendsWhatWasQueuedFirst)
{
    // An offline match ends with the same calls; without a connection they do nothing.
    TestClient offline("O");
    offline.rooms.leaveRoom(true);
    offline.rooms.sendOutgoingCommands();
    offline.rooms.disconnect();
    pollRounds({&offline.rooms}, 3);
    EXPECT_TRUE(offline.events.events.empty());

    TestServer server;
    // The order matters: S creates the room and Q joins it second, which makes Q player 2 and
    // gives the "playerLeft:2" awaited below.
    TestClient stayer("S"), quitter("Q");
    ASSERT_TRUE(stayer.connect(server));
    ASSERT_TRUE(quitter.connect(server));
    ASSERT_TRUE(stayer.create("Room2"));
    ASSERT_TRUE(quitter.join("Room2"));

    // The end of a match: leave, flush and disconnect in one frame.
    quitter.rooms.leaveRoom(true);
    quitter.rooms.sendOutgoingCommands();
    quitter.rooms.disconnect();
    // The state changes within the call, before another poll; the "disconnected" event is waited
    // for separately.
    EXPECT_FALSE(quitter.rooms.isConnected());
    ASSERT_TRUE(pollUntil({&stayer.rooms, &quitter.rooms},
                          [&] { return quitter.events.has("disconnected") && stayer.events.has("playerLeft:2"); }));
    EXPECT_EQ(quitter.events.find("lost:"), "");
    // Calls without a connection do nothing.
    quitter.rooms.leaveRoom(true);
    quitter.rooms.sendOutgoingCommands();
    quitter.rooms.disconnect();
    // Requests that need a connection say so by returning false, unlike the three calls above,
    // which are silently ignored.
    EXPECT_FALSE(quitter.rooms.joinLobby());
    EXPECT_FALSE(quitter.rooms.joinRandomRoom());
    pollRounds({&quitter.rooms}, 5);
    // Still one: the second disconnect() found nothing to close and added no event.
    EXPECT_EQ(quitter.events.count("disconnected"), 1);
}

TEST(Connection, AClientThatKeepsPollingAnswersPingsAndStays)
{
    ServerConfig config = TestServer::quickConfig();
    TestServer server(config);
    TestClient client("P");
    ASSERT_TRUE(client.connect(server));
    // Well past the server's idle time-out, with nothing said but pings and pongs.
    const auto until = std::chrono::steady_clock::now() + 2 * config.idleTimeout;
    // The clock alone ends this wait, after twice the idle time-out. The explicit limit of four
    // times lies beyond that, so the limit can't cut the wait short.
    pollUntil({&client.rooms}, [&] { return std::chrono::steady_clock::now() > until; }, 4 * config.idleTimeout);
    EXPECT_TRUE(client.rooms.isConnected());
    EXPECT_EQ(client.events.find("lost:"), "");
    // Creating a room needs an answer from the server, so it proves more than the client's own
    // isConnected() flag.
    EXPECT_TRUE(client.create("StillHere"));
}

TEST(Connection, TlsWithTheServersCertificate)
{
    TestCertificate certificate;
    ServerConfig config = TestServer::quickConfig();
    config.tlsCertFile = certificate.certFile();
    config.tlsKeyFile = certificate.keyFile();
    TestServer server(config);

    TestClient trusting("T"), doubting("D");
    trusting.rooms.setGameVersion("1");
    doubting.rooms.setGameVersion("1");
    ASSERT_TRUE(trusting.rooms.connect(RoomServiceConfig{server.url(), "", "", certificate.certFile()}));
    // D gets no certificate to trust. connect() still returns true, because the certificate is
    // judged later, and the refusal arrives as a "lost:" event.
    ASSERT_TRUE(doubting.rooms.connect(RoomServiceConfig{server.url(), "", "", ""}));
    ASSERT_TRUE(pollUntil({&trusting.rooms, &doubting.rooms},
                          [&] { return trusting.rooms.isConnected() && doubting.events.find("lost:") != ""; }));
    EXPECT_EQ(doubting.events.find("lost:"), lost(ReturnCode::ConnectionFailed));

    // A second trusting client shows that room traffic crosses TLS between players: T hears of S
    // entering as player 2.
    TestClient second("S");
    second.rooms.setGameVersion("1");
    ASSERT_TRUE(second.rooms.connect(RoomServiceConfig{server.url(), "", "", certificate.certFile()}));
    ASSERT_TRUE(pollUntil({&second.rooms}, [&] { return second.rooms.isConnected(); }));
    ASSERT_TRUE(trusting.create("Secure"));
    ASSERT_TRUE(second.join("Secure"));
    ASSERT_TRUE(pollUntil({&trusting.rooms, &second.rooms}, [&] { return trusting.events.has("playerEntered:2:S"); }));
}

}  // namespace

namespace {
// A connection over the per-address cap is refused at once, and the game hears why.
TEST(Connection, ARefusalByTheServerArrivesAtOnceWithItsReason)
{
    ServerConfig config = TestServer::quickConfig();
    config.maxConnectionsPerAddress = 1;
    TestServer server(config);
    TestClient first, second;
    ASSERT_TRUE(first.connect(server));
    // The time is measured because a refusal that was dropped on the way would also end in false,
    // but after a long wait. Under two seconds means that the answer itself arrived.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.connect(server));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(second.events.find("lost:"), "lost:" + std::to_string(static_cast<int>(ReturnCode::ConnectionRefused)));
    bool reasonLogged = false;
    // The event carries just the code; the server's wording is looked for in the client's log.
    for (const std::string& line : second.log.lines())
        reasonLogged |= line.find("too many connections from this network address") != std::string::npos;
    EXPECT_TRUE(reasonLogged) << ::testing::PrintToString(second.log.lines());
    EXPECT_TRUE(first.rooms.isConnected());
}
}  // namespace
