/*
 * Runs a test server and plays clients against it to check which protocol versions are welcomed,
 * that stray read reports do no harm, and how an object's update stream survives a dropped
 * connection. Raw sockets send messages by hand where a test needs an old version or an odd
 * report; full clients write and read the streams while the tests poll them. Both stream tests
 * have one shape: the room's creator drops without leaving, the second player keeps writing, and
 * the creator comes back within the rejoin window. In the first, everything missed is sent again;
 * in the second, too much was written and the loss must be reported.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "protocol/ProtocolLimits.h"
#include "support/CuttableRelay.h"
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
        // A refusal is an error followed by the end of the connection, and both are checked.
        ASSERT_TRUE(socket.waitForClose());
        ASSERT_TRUE(socket.lastError.has_value());
        EXPECT_EQ(socket.lastError->code, ReturnCode::UnsupportedProtocol);
        return;
    }
    ASSERT_TRUE(socket.waitFor(SM::Op::Welcome));
    EXPECT_EQ(std::get<SM::Welcome>(socket.received.back().body).protocolVersion, GetParam().version);
}

// Two and Six lie just outside the accepted range. The last two rows follow kProtocolVersion while
// the others are literals, so raising the constant moves the upper edge but adds no row for the
// version it leaves behind.
INSTANTIATE_TEST_SUITE_P(Rows, HelloVersions,
                         ::testing::Values(HelloCase{"Two", 2, false}, HelloCase{"Three", 3, true},
                                           HelloCase{"Four", 4, true},
                                           HelloCase{"Five", ProtocolLimits::kProtocolVersion, true},
                                           HelloCase{"Six", ProtocolLimits::kProtocolVersion + 1, false}),
                         [](const ::testing::TestParamInfo<HelloCase>& row) { return std::string(row.param.name); });

// Gives the first object found for that owner. 0 stands for none yet, which the polls below rely
// on while an object is still on its way.
std::int32_t objectOf(const TestClient& c, std::int32_t owner)
{
    for (const NetworkObject& o : c.rooms.networkObjects())
        if (o.ownerActor == owner) return o.id;
    return 0;
}

// Counts updates of all objects together, so it equals one object's count only while a single
// object streams.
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
    // The reports went out ahead of the leave on the same connection, so an error or a close they
    // caused should show by the time this answer is in.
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
    // Declared outside the block below so that the writer goes on streaming after the old client's
    // socket is gone, and after the view it is attached to so that it is destroyed first.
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
        // The writer joined second, so it is actor 2; the old client made the room and is actor 1.
        ASSERT_TRUE(pollUntil({&writer.rooms}, [&] { return objectOf(writer, 2) != 0; }));
        object = objectOf(writer, 2);
        view = writer.rooms.attachView(object, writes);
        for (int i = 0; i < 10; ++i) {
            // The condition is never true, so this just keeps the writer running for 20 ms and its
            // result is ignored.
            pollUntil({&writer.rooms}, [] { return false; }, 20ms);
            ASSERT_TRUE(old.waitFor(SM::Op::StreamUpdate, 2s));
        }
        // Only what this socket has taken in counts as read; an update sent but not received here
        // has to come again after the rejoin.
        read = static_cast<std::uint32_t>(updatesIn(old));
    }  // its connection ends without a leave: its place waits
    ASSERT_TRUE(pollUntil({&writer.rooms}, [&] { return writer.events.has("playerInactive:1"); }));
    const int wroteBefore = writes.writes;
    // More than 60 updates pile up unread, which is what the check on the position relies on
    // later.
    ASSERT_TRUE(pollUntil({&writer.rooms}, [&] { return writes.writes > wroteBefore + 60; }));

    RawSocket back(server.port());
    back.send(CM{CM::Hello{ProtocolLimits::kOldestProtocolVersion, "1", "old", ""}});
    ASSERT_TRUE(back.waitFor(SM::Op::Welcome));
    // The pair of object and count is the server's only word on what was read, as this client sent
    // no StreamRead.
    back.send(CM{CM::RejoinRoom{"Duel", secret, {{object, read}}}});
    ASSERT_TRUE(back.waitFor(SM::Op::JoinedRoom));
    std::uint32_t position = 0;
    // A position of 0 means none has come for this object yet. If none comes within the wait, the
    // loop ends and the check below fails.
    while (position == 0 && back.waitFor(SM::Op::StreamPosition, 2s))
        for (const SM& m : back.received)
            if (const auto* p = std::get_if<SM::StreamPosition>(&m.body); p && p->objectId == object) position = p->updates;
    ASSERT_GT(position, read + 60);
    // Every update after the ones it had read, and none twice.
    std::size_t missed = 0;
    for (const SM& m : back.received) {
        // The position marks the end of the resent updates; those after it are new ones. With 12
        // read and a position of 80, 68 updates must stand before it.
        if (std::holds_alternative<SM::StreamPosition>(m.body)) break;
        missed += std::holds_alternative<SM::StreamUpdate>(m.body);
    }
    EXPECT_EQ(missed, position - read);
    for (const std::string& line : server.logLines()) EXPECT_EQ(line.find("rejoin misses"), std::string::npos) << line;
}

}  // namespace

namespace {

// Past what the server keeps (64 KiB of an object's updates, here about 64 of 1 KB), a rejoin
// cannot bring every update back: the client says how many never reached it, once, and the
// stream goes on from the server's position with nothing doubled.
TEST(StreamGaps, ARejoinPastWhatTheServerKeepsSaysHowManyUpdatesWereLostAndTheStreamGoesOn)
{
    ServerConfig config = TestServer::quickConfig();
    config.rejoinWindow = 20s;
    TestServer server(config);
    CuttableRelay relay(server.port());
    TestClient traveller{"Traveller"}, stayer{"Stayer"};
    traveller.rooms.setRejoinTime(10);
    for (TestClient* c : {&traveller, &stayer}) c->rooms.setSerializationRate(60);
    ASSERT_TRUE(traveller.connectTo(relay.url()));
    ASSERT_TRUE(stayer.connect(server));
    ASSERT_TRUE(traveller.create("Duel", RoomOptions{true, true, 2}));
    ASSERT_TRUE(stayer.join("Duel"));
    ASSERT_TRUE(stayer.rooms.createObject("Player", Vec3{}, Rotation{}, 0, {}));
    // Both clients have to be polled together, or one would stand still while the other waits for
    // it.
    const auto both = [&](const std::function<bool()>& done, std::chrono::milliseconds deadline = 15s) {
        return pollUntil({&traveller.rooms, &stayer.rooms}, done, deadline);
    };
    ASSERT_TRUE(both([&] { return objectOf(traveller, 2) != 0 && objectOf(stayer, 2) != 0; }));
    const std::int32_t object = objectOf(stayer, 2);
    MatchStreamView writes{false}, reads{false};
    // The two 500-character strings bring an update to about 1 KB. Over 150 of them are written
    // during the absence and about 64 are kept, so some 86 are lost; the check for more than 50
    // leaves slack.
    writes.next.userId = std::string(500, 'u');
    writes.next.lineMessage = std::string(500, 'l');
    const Subscription w = stayer.rooms.attachView(object, writes);
    const Subscription r = traveller.rooms.attachView(object, reads);
    ASSERT_TRUE(both([&] { return reads.received.size() > 5; }));

    // New connections are refused before the old one is cut, so the traveller cannot slip back in
    // between.
    relay.setOffline(true);
    relay.cut();
    ASSERT_TRUE(both([&] { return stayer.events.has("playerInactive:1"); }));
    const int before = writes.writes;
    ASSERT_TRUE(both([&] { return writes.writes > before + 150; }));
    relay.setOffline(false);
    ASSERT_TRUE(both([&] { return traveller.events.has("rejoined"); }));
    // Counted after the rejoin, so the 20 further updates show that the stream is still running.
    const std::size_t had = reads.received.size();
    ASSERT_TRUE(both([&] { return reads.received.size() > had + 20; }));

    const std::string prefix = "streamGap:" + std::to_string(object) + ":";
    // The event ends in the number of lost updates, which is parsed from behind the prefix below.
    const std::string gap = traveller.events.find(prefix);
    ASSERT_FALSE(gap.empty());
    EXPECT_EQ(traveller.events.count(gap), 1);
    const int missed = std::stoi(gap.substr(prefix.size()));
    EXPECT_GT(missed, 50);
    // One jump, of exactly what was said to be missed; otherwise each update once, in order.
    int jumps = 0;
    for (std::size_t i = 1; i < reads.received.size(); ++i) {
        // Scores rise by one per update, so a step shows what was skipped: from 39 to 126 is 87,
        // which means 86 missed. A repeated or reordered update gives a step of 0 or less and also
        // counts as a jump, so it fails the test.
        const int step = reads.received[i].score - reads.received[i - 1].score;
        if (step == 1) continue;
        ++jumps;
        EXPECT_EQ(step, missed + 1);
    }
    EXPECT_EQ(jumps, 1);
    bool logged = false;
    // The server's log must name the same number as the client's event.
    for (const std::string& line : server.logLines())
        logged |= line.find("rejoin misses " + std::to_string(missed) + " updates") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
