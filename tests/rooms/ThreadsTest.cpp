/*
 * Checks that clients whose connections start on different server threads can still share a room.
 * The parameterized test runs the same match once per way of meeting: both clients connect, the
 * guest joins the host's room, each creates one object, and each writes its own object while
 * reading the other's. The host must connect before the guest, and the server log is then searched
 * for the guest's move. Two further tests hold room names and random joins to one answer across
 * threads.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/MatchStreamView.h"
#include "support/Polling.h"
#include "support/TestCertificate.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

// Rooms live on one server thread each. The test server runs four, and hands connections to
// them in turn, so in a fresh server the first two clients sit on different threads: the one
// who joins has to move to the room's thread.
namespace {

// Counts matching lines, not matches: a line holding the text twice adds one.
std::size_t linesWith(const TestServer& server, const std::string& text)
{
    std::size_t n = 0;
    for (const std::string& line : server.logLines()) n += line.find(text) != std::string::npos;
    return n;
}

// Returns 0 when this client knows no object of that owner, so callers wait for the objects to
// appear first.
std::int32_t objectOf(const TestClient& c, std::int32_t owner)
{
    for (const NetworkObject& o : c.rooms.networkObjects())
        if (o.ownerActor == owner) return o.id;
    return 0;
}

// Every update of the writer, read once and in order: first, first + 1, ...
::testing::AssertionResult unbroken(const MatchStreamView& reader, std::int32_t first)
{
    // The i-th update must have score first + i: with first 0, scores 0, 1, 3 fail at update 2. An
    // empty reader passes, so wait for updates before calling this.
    for (std::size_t i = 0; i < reader.received.size(); ++i)
        if (reader.received[i].score != first + static_cast<std::int32_t>(i))
            return ::testing::AssertionFailure() << "update " << i << " has score " << reader.received[i].score;
    return ::testing::AssertionSuccess() << reader.received.size() << " updates";
}

struct Meeting {
    // Becomes part of the generated test name, so it must be unique among the rows and hold only
    // letters, digits or underscores.
    const char* name;
    RoomOptions options;
    // How the guest, on another thread, gets into the host's room "Table".
    std::function<bool(TestClient& guest, TestClient& host)> meet;
    bool tls = false;  // wss: the TLS state moves with the connection
};

class AcrossThreads : public ::testing::TestWithParam<Meeting> {
protected:
    void SetUp() override
    {
        // The certificate paths must be in the config before the server is constructed, which is
        // why the server is made here and not as a plain member.
        ServerConfig config = TestServer::quickConfig();
        if (GetParam().tls) {
            config.tlsCertFile = certificate.certFile();
            config.tlsKeyFile = certificate.keyFile();
        }
        server = std::make_unique<TestServer>(config);
    }
    bool connect(TestClient& c)
    {
        if (!GetParam().tls) return c.connect(*server);
        c.rooms.setGameVersion("1");
        // A true result from this call is not yet a connection, so the clients are polled until it
        // is up.
        return c.rooms.connect(RoomServiceConfig{server->url(), "", "", certificate.certFile()}) &&
               pollUntil({&c.rooms}, [&] { return c.rooms.isConnected(); });
    }

    // Members are destroyed in reverse order: the clients first, then the server, and the
    // certificate last, so it outlives all that were given its file paths.
    TestCertificate certificate;
    std::unique_ptr<TestServer> server;
    TestClient host{"Host"}, guest{"Guest"};
};

TEST_P(AcrossThreads, PlayersMeetAndTheMatchStreamArrivesWholeAndInOrder)
{
    ASSERT_TRUE(connect(host));
    ASSERT_TRUE(connect(guest));
    ASSERT_TRUE(host.create("Table", GetParam().options));
    ASSERT_TRUE(GetParam().meet(guest, host));
    ASSERT_TRUE(guest.rooms.isInRoom());
    ASSERT_TRUE(pollUntil({&host.rooms, &guest.rooms}, [&] { return host.events.find("playerEntered:") != ""; }));
    // Exactly one such line: zero would mean that the two shared a thread from the start and the
    // row proved nothing about moving.
    EXPECT_EQ(linesWith(*server, "its room is on thread"), 1u) << "the guest did not change threads";

    host.rooms.setSerializationRate(120);
    guest.rooms.setSerializationRate(120);
    for (TestClient* c : {&host, &guest}) ASSERT_TRUE(c->rooms.createObject("Player", Vec3{}, Rotation{}, 0, {}));
    // Both objects must be known on both sides before objectOf() looks them up below.
    ASSERT_TRUE(pollUntil({&host.rooms, &guest.rooms}, [&] {
        return host.rooms.networkObjects().size() == 2 && guest.rooms.networkObjects().size() == 2;
    }));
    MatchStreamView hostWrites(false), hostReads(false), guestWrites(false), guestReads(true);
    hostWrites.next.score = 0;
    guestWrites.next.score = 0;
    // Actor 1 is the host and 2 the guest. All four views are attached with no poll in between,
    // since the checks below expect each reader to have the writer's first update, score 0.
    Subscription s1 = host.rooms.attachView(objectOf(host, 1), hostWrites);
    Subscription s2 = host.rooms.attachView(objectOf(host, 2), hostReads);
    Subscription s3 = guest.rooms.attachView(objectOf(guest, 2), guestWrites);
    Subscription s4 = guest.rooms.attachView(objectOf(guest, 1), guestReads);
    // Requiring 150 updates in each direction keeps unbroken() from passing on an empty or very
    // short stream.
    ASSERT_TRUE(pollUntil({&host.rooms, &guest.rooms},
                          [&] { return hostReads.received.size() >= 150 && guestReads.received.size() >= 150; }));
    EXPECT_EQ(hostReads.malformed + guestReads.malformed, 0);
    EXPECT_TRUE(unbroken(hostReads, 0));
    EXPECT_TRUE(unbroken(guestReads, 0));
}

bool joinFromTheLobby(TestClient& guest, TestClient& host)
{
    if (!guest.rooms.joinLobby()) return false;
    const auto listed = [&] {
        for (const RoomListEntry& r : guest.rooms.lobbyRooms())
            if (r.name == "Table") return true;
        return false;
    };
    // The host is polled along with the guest so that its connection is served during the wait.
    if (!pollUntil({&guest.rooms, &host.rooms}, listed)) return false;
    return guest.join("Table");
}

INSTANTIATE_TEST_SUITE_P(
    Threads, AcrossThreads,
    ::testing::Values(
        Meeting{"RandomJoin", RoomOptions{true, true, 2},
                [](TestClient& guest, TestClient& host) {
                    // joinRandomRoom() returning true only means the request went out; the outcome
                    // arrives later, while polling.
                    return guest.rooms.joinRandomRoom() &&
                           pollUntil({&guest.rooms, &host.rooms}, [&] { return guest.rooms.isInRoom(); });
                }},
        Meeting{"ByName", RoomOptions{true, true, 2}, [](TestClient& guest, TestClient&) { return guest.join("Table"); }},
        Meeting{"ByPrivateCode", RoomOptions{false, true, 2},
                [](TestClient& guest, TestClient& host) { return guest.join(host.rooms.currentRoom().name); }},
        Meeting{"FromTheLobby", RoomOptions{true, true, 2}, joinFromTheLobby},
        Meeting{"ByNameOverTls", RoomOptions{true, true, 2},
                [](TestClient& guest, TestClient&) { return guest.join("Table"); }, true}),
    [](const ::testing::TestParamInfo<Meeting>& row) { return std::string(row.param.name); });

TEST(Threads, ARoomNameIsTakenOnEveryThread)
{
    TestServer server;
    TestClient first("First"), second("Second");
    ASSERT_TRUE(first.connect(server));
    ASSERT_TRUE(second.connect(server));
    ASSERT_TRUE(first.create("Only"));
    EXPECT_FALSE(second.create("Only"));
    EXPECT_EQ(second.events.find("createFailed:"),
              "createFailed:" + std::to_string(static_cast<int>(ReturnCode::RoomNameTaken)));
    // Once the room is gone its name is free again, whichever thread asks.
    first.rooms.leaveRoom(false);
    ASSERT_TRUE(pollUntil({&first.rooms}, [&] { return !first.rooms.isInRoom(); }));
    // The name may still be taken on the first tries, so each poll attempts the creation again,
    // with the events of the failed try cleared.
    EXPECT_TRUE(pollUntil({&first.rooms, &second.rooms}, [&] {
        second.events.clear();
        return second.create("Only");
    }));
}

TEST(Threads, ARandomJoinFindsNothingWhenTheOnlyRoomOnAnotherThreadIsFull)
{
    TestServer server;
    TestClient a("A"), b("B"), c("C");
    // Connecting in this order puts the three clients on three different threads; b then joins a's
    // room and fills its two places.
    for (TestClient* client : {&a, &b, &c}) ASSERT_TRUE(client->connect(server));
    ASSERT_TRUE(a.create("Pair", RoomOptions{true, true, 2}));
    ASSERT_TRUE(b.join("Pair"));
    ASSERT_TRUE(c.rooms.joinRandomRoom());
    ASSERT_TRUE(pollUntil({&a.rooms, &b.rooms, &c.rooms}, [&] { return c.events.find("randomFailed:") != ""; }));
    EXPECT_EQ(c.events.find("randomFailed:"),
              "randomFailed:" + std::to_string(static_cast<int>(ReturnCode::NoRoomAvailable)));
    EXPECT_FALSE(c.rooms.isInRoom());
}

}  // namespace
