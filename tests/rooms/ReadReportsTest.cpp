#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "protocol/ProtocolLimits.h"
#include "support/MatchStreamView.h"
#include "support/Polling.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

using namespace std::chrono_literals;
using SM = ServerMessage;
using CM = ClientMessage;

// Which hellos the server takes: its own protocol, and the one before (answered in that
// version, so that a client of the last release still plays).
struct HelloCase {
    const char* name;
    std::uint32_t version;
    bool welcomed;
};

class HelloVersions : public ::testing::TestWithParam<HelloCase> {};

TEST_P(HelloVersions, AreWelcomedInTheirOwnVersionOrRefused)
{
    TestServer server;
    RawSocket socket(server.port());
    socket.send(CM{CM::Hello{GetParam().version, "1", "raw", ""}});
    if (!GetParam().welcomed) {
        ASSERT_TRUE(socket.waitForClose());
        ASSERT_TRUE(socket.lastError.has_value());
        EXPECT_EQ(socket.lastError->code, ReturnCode::UnsupportedProtocol);
        return;
    }
    ASSERT_TRUE(socket.waitFor(SM::Op::Welcome));
    EXPECT_EQ(std::get<SM::Welcome>(socket.received.back().body).protocolVersion, GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Rows, HelloVersions,
                         ::testing::Values(HelloCase{"Two", 2, false}, HelloCase{"Three", 3, true},
                                           HelloCase{"Four", ProtocolLimits::kProtocolVersion, true},
                                           HelloCase{"Five", ProtocolLimits::kProtocolVersion + 1, false}),
                         [](const ::testing::TestParamInfo<HelloCase>& row) { return std::string(row.param.name); });

std::int32_t objectOf(const TestClient& c, std::int32_t owner)
{
    for (const NetworkObject& o : c.rooms.networkObjects())
        if (o.ownerActor == owner) return o.id;
    return 0;
}

std::size_t updatesIn(const RawSocket& socket)
{
    std::size_t n = 0;
    for (const SM& m : socket.received) n += std::holds_alternative<SM::StreamUpdate>(m.body);
    return n;
}

TEST(ReadReports, AReportOutsideARoomOrOfAnObjectThatIsGoneIsLetBe)
{
    TestServer server;
    RawSocket socket(server.port());
    ASSERT_TRUE(socket.hello());
    socket.send(CM{CM::StreamRead{{{1000, 5}}}});
    socket.send(CM{CM::CreateRoom{"Duel", true, true, 2}});
    ASSERT_TRUE(socket.waitFor(SM::Op::JoinedRoom));
    socket.send(CM{CM::StreamRead{{{4242, 7}, {1000, 0}}}});
    socket.send(CM{CM::LoadScene{"Multiplayer"}});
    socket.send(CM{CM::LeaveRoom{false}});
    ASSERT_TRUE(socket.waitFor(SM::Op::LeftRoom));
    EXPECT_FALSE(socket.lastError.has_value());
    EXPECT_FALSE(socket.closed);
}

// A client of the release before tells nothing of what it reads. Dropped and back, it still
// gets every update it missed, from what its rejoin says it has read.
TEST(ReadReports, AnOlderClientThatTellsNothingStillGetsEveryUpdateItMissed)
{
    ServerConfig config = TestServer::quickConfig();
    config.rejoinWindow = 20s;
    TestServer server(config);
    std::string secret;
    std::int32_t object = 0;
    std::uint32_t read = 0;
    TestClient writer{"Writer"};
    MatchStreamView writes{false};
    Subscription view;
    {
        RawSocket old(server.port());
        old.send(CM{CM::Hello{ProtocolLimits::kOldestProtocolVersion, "1", "old", ""}});
        ASSERT_TRUE(old.waitFor(SM::Op::Welcome));
        old.send(CM{CM::CreateRoom{"Duel", true, true, 2}});
        ASSERT_TRUE(old.waitFor(SM::Op::JoinedRoom));
        secret = std::get<SM::JoinedRoom>(old.received.back().body).rejoinSecret;
        writer.rooms.setSerializationRate(50);
        ASSERT_TRUE(writer.connect(server));
        ASSERT_TRUE(writer.join("Duel"));
        ASSERT_TRUE(writer.rooms.createObject("Player", Vec3{}, Rotation{}, 0, {}));
        ASSERT_TRUE(pollUntil({&writer.rooms}, [&] { return objectOf(writer, 2) != 0; }));
        object = objectOf(writer, 2);
        view = writer.rooms.attachView(object, writes);
        for (int i = 0; i < 10; ++i) {
            pollUntil({&writer.rooms}, [] { return false; }, 20ms);
            ASSERT_TRUE(old.waitFor(SM::Op::StreamUpdate, 2s));
        }
        read = static_cast<std::uint32_t>(updatesIn(old));
    }  // its connection ends without a leave: its place waits
    ASSERT_TRUE(pollUntil({&writer.rooms}, [&] { return writer.events.has("playerInactive:1"); }));
    const int wroteBefore = writes.writes;
    ASSERT_TRUE(pollUntil({&writer.rooms}, [&] { return writes.writes > wroteBefore + 60; }));

    RawSocket back(server.port());
    back.send(CM{CM::Hello{ProtocolLimits::kOldestProtocolVersion, "1", "old", ""}});
    ASSERT_TRUE(back.waitFor(SM::Op::Welcome));
    back.send(CM{CM::RejoinRoom{"Duel", secret, {{object, read}}}});
    ASSERT_TRUE(back.waitFor(SM::Op::JoinedRoom));
    std::uint32_t position = 0;
    while (position == 0 && back.waitFor(SM::Op::StreamPosition, 2s))
        for (const SM& m : back.received)
            if (const auto* p = std::get_if<SM::StreamPosition>(&m.body); p && p->objectId == object) position = p->updates;
    ASSERT_GT(position, read + 60);
    // Every update after the ones it had read, and none twice.
    std::size_t missed = 0;
    for (const SM& m : back.received) {
        if (std::holds_alternative<SM::StreamPosition>(m.body)) break;
        missed += std::holds_alternative<SM::StreamUpdate>(m.body);
    }
    EXPECT_EQ(missed, position - read);
    for (const std::string& line : server.logLines()) EXPECT_EQ(line.find("rejoin misses"), std::string::npos) << line;
}

}  // namespace
