#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/MatchStreamView.h"
#include "support/Polling.h"
#include "support/SlowLinkRelay.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

using namespace std::chrono_literals;

// One cut of the traveller's link: how long, the link's delay each way, and whether what was
// queued on the connection drains when the link is back (a short outage) or stays stuck
// behind the transport's back-off until the client gives the connection up.
struct Cut {
    const char* name;
    std::chrono::seconds length;
    std::chrono::milliseconds delay;
    std::chrono::milliseconds jitter;
    bool drains;
};

void PrintTo(const Cut& cut, std::ostream* os)
{
    *os << cut.name;
}

std::vector<std::int32_t> scores(const MatchStreamView& view)
{
    std::vector<std::int32_t> out;
    for (const MatchUpdate& u : view.received) out.push_back(u.score);
    return out;
}

// Every update read once, in order, none missing: 0, 1, 2, ...
bool unbroken(const std::vector<std::int32_t>& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != static_cast<std::int32_t>(i)) return false;
    return true;
}

// The server as it runs for players: the client notices a dead link long before the server
// does (10 s against 20 s), and the place waits long enough for the longest cut here.
ServerConfig livelyConfig()
{
    ServerConfig c = TestServer::quickConfig();
    c.idleTimeout = 20s;
    c.rejoinWindow = 40s;
    return c;
}

// Two phones in a match, each on a slow link of its own, streaming at the game's rate; the
// traveller's link is cut. The traveller is the room master and writes the 25 box values too.
class SlowLinkRejoin : public ::testing::TestWithParam<Cut> {
protected:
    SlowLinkRejoin()
        : server(livelyConfig()), travellerLink(server.port(), GetParam().delay, GetParam().jitter),
          stayerLink(server.port(), GetParam().delay, GetParam().jitter)
    {
    }

    void SetUp() override
    {
        traveller.rooms.setRejoinTime(30);
        for (TestClient* c : {&traveller, &stayer}) c->rooms.setSerializationRate(10);
        travellerWrites.next.boxes.assign(25, 1);
        ASSERT_TRUE(traveller.connectTo(travellerLink.url()));
        ASSERT_TRUE(stayer.connectTo(stayerLink.url()));
        ASSERT_TRUE(traveller.create("Duel", RoomOptions{true, true, 2}));
        ASSERT_TRUE(stayer.join("Duel"));
        for (TestClient* c : {&traveller, &stayer})
            ASSERT_TRUE(c->rooms.createObject("Player", Vec3{}, Rotation{}, 0, {}));
        ASSERT_TRUE(poll([&] {
            return traveller.rooms.networkObjects().size() == 2 && stayer.rooms.networkObjects().size() == 2;
        }));
        subs.push_back(traveller.rooms.attachView(objectOf(traveller, 1), travellerWrites));
        subs.push_back(traveller.rooms.attachView(objectOf(traveller, 2), travellerReads));
        subs.push_back(stayer.rooms.attachView(objectOf(stayer, 2), stayerWrites));
        subs.push_back(stayer.rooms.attachView(objectOf(stayer, 1), stayerReads));
        ASSERT_TRUE(poll([&] { return travellerReads.received.size() > 10 && stayerReads.received.size() > 10; }));
    }

    static std::int32_t objectOf(TestClient& c, std::int32_t owner)
    {
        for (const NetworkObject& o : c.rooms.networkObjects())
            if (o.ownerActor == owner) return o.id;
        return 0;
    }
    bool poll(const std::function<bool()>& done, std::chrono::milliseconds deadline = 15s)
    {
        return pollUntil({&traveller.rooms, &stayer.rooms}, done, deadline);
    }
    // Both phones go on polling for the time given, as a phone's frames do.
    void keepPlaying(std::chrono::milliseconds time)
    {
        poll([] { return false; }, time);
    }

    TestServer server;
    SlowLinkRelay travellerLink;
    SlowLinkRelay stayerLink;
    TestClient traveller{"Traveller"};
    TestClient stayer{"Stayer"};
    MatchStreamView travellerWrites{false}, travellerReads{false}, stayerWrites{false}, stayerReads{true};
    std::vector<Subscription> subs;
};

TEST_P(SlowLinkRejoin, BothStreamsArriveWholeAndInOrder)
{
    const Cut& cut = GetParam();
    const int stayerWroteBefore = stayerWrites.writes;
    travellerLink.cut();
    keepPlaying(cut.length);
    travellerLink.restore(cut.drains);
    // The stayer wrote all along; the traveller wrote until it noticed the dead link.
    EXPECT_GE(stayerWrites.writes, stayerWroteBefore + 10 * static_cast<int>(cut.length.count()) - 5);
    if (cut.drains) {
        keepPlaying(2s);
        EXPECT_FALSE(traveller.events.has("reconnecting"));
    } else {
        ASSERT_TRUE(poll([&] { return traveller.events.has("rejoined"); }, 30s)) << ::testing::PrintToString(traveller.log.lines());
        EXPECT_EQ(traveller.rooms.currentRoom().localActor, 1);
        EXPECT_FALSE(stayer.events.has("playerLeft:1"));
    }
    // Each reads on, past everything the other wrote during the cut, with nothing lost,
    // doubled or out of order.
    const int travellerTarget = stayerWrites.writes + 20;
    const int stayerTarget = travellerWrites.writes + 20;
    ASSERT_TRUE(poll([&] {
        return static_cast<int>(travellerReads.received.size()) >= travellerTarget &&
               static_cast<int>(stayerReads.received.size()) >= stayerTarget;
    })) << travellerReads.received.size() << " of " << travellerTarget << ", " << stayerReads.received.size() << " of "
        << stayerTarget;
    EXPECT_TRUE(unbroken(scores(travellerReads))) << ::testing::PrintToString(scores(travellerReads));
    EXPECT_TRUE(unbroken(scores(stayerReads))) << ::testing::PrintToString(scores(stayerReads));
    EXPECT_EQ(travellerReads.malformed + stayerReads.malformed, 0);
    for (const std::string& line : server.logLines()) EXPECT_EQ(line.find("rejoin misses"), std::string::npos) << line;
}

// The outage every phone knows (a lift, a tunnel) at a good link's delay and a poor one's. A
// short cut drains when the link is back; from 8 s on, the queued bytes stay stuck until the
// client gives the connection up, and then reach the server with its close.
INSTANTIATE_TEST_SUITE_P(Cuts, SlowLinkRejoin,
                         ::testing::Values(Cut{"Cut2sAt50ms", 2s, 50ms, 10ms, true},
                                           Cut{"Cut8sAt50ms", 8s, 50ms, 10ms, false},
                                           Cut{"Cut12sAt50ms", 12s, 50ms, 10ms, false},
                                           Cut{"Cut25sAt50ms", 25s, 50ms, 10ms, false},
                                           Cut{"Cut2sAt150ms", 2s, 150ms, 50ms, true},
                                           Cut{"Cut8sAt150ms", 8s, 150ms, 50ms, false},
                                           Cut{"Cut12sAt150ms", 12s, 150ms, 50ms, false},
                                           Cut{"Cut25sAt150ms", 25s, 150ms, 50ms, false}),
                         [](const ::testing::TestParamInfo<Cut>& row) { return std::string(row.param.name); });

}  // namespace
