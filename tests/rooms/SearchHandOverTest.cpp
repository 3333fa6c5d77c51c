#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/ClusterProcesses.h"
#include "support/Polling.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

// The hand-over of a search's room on a server of two threads. Two players search at the same
// moment: both hear "no room", the first makes its room, and the directory hands that room to
// the second one's create. The room is on the other thread, so the second search is sent there,
// where more joinable rooms may wait: rooms made from the lobby, or rooms the directory handed to
// searches still on their way from another thread or node. The second search must go into the
// room it was handed. Taking another one leaves the first player alone in a room that the
// directory offers to no later search, and the search that room was handed to finds it full.
//
// Connections go to the server's threads in turn, so the players below connect in an order
// that puts the first searcher and the lobby rooms on one thread and the second searcher on
// the other.
namespace {

using namespace std::chrono_literals;

struct Setup {
    const char* name;
    bool redis;  // nodes that share a directory in Redis hand the room out by one script there
};
void PrintTo(const Setup& s, std::ostream* out)
{
    *out << s.name;
}

class SearchHandOver : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override
    {
        if (!GetParam().redis) {
            ServerConfig config = TestServer::quickConfig();
            config.threads = 2;
            m_server = std::make_unique<TestServer>(config);
            return;
        }
        if (RedisProcess::binary().empty()) {
            ASSERT_EQ(std::getenv("TAVO_REQUIRE_REDIS"), nullptr) << "redis-server is not installed";
            GTEST_SKIP() << "redis-server is not installed (bash scripts/install-deps.sh installs it)";
        }
        m_redis = std::make_unique<RedisProcess>();
        ASSERT_TRUE(m_redis->start()) << m_redis->error();
        m_node = std::make_unique<RoomsNode>(m_redis->url(), 3,
                                             std::vector<std::string>{"--threads", "2", "--log-level", "debug"});
        ASSERT_TRUE(m_node->start()) << m_node->log();
    }

    bool connect(TestClient& c) { return m_server ? c.connect(*m_server) : c.connectTo(m_node->url()); }

    std::string serverLog() const
    {
        if (m_node) return m_node->log();
        std::string out;
        for (const std::string& line : m_server->logLines()) out += line + "\n";
        return out;
    }

    // How often the server sent a player on to its room's thread.
    int moves() const
    {
        const std::string log = serverLog();
        int n = 0;
        for (auto at = log.find("moving there"); at != std::string::npos; at = log.find("moving there", at + 1)) ++n;
        return n;
    }

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<RedisProcess> m_redis;
    std::unique_ptr<RoomsNode> m_node;
};

constexpr RoomOptions kSearchRoom{true, true, 2};

TEST_P(SearchHandOver, ASearchSentToAnotherThreadTakesTheRoomItWasHandedAndNoOther)
{
    // Three other rooms beside the handed one: a random pick among them would find the handed
    // room one time in four, so four rounds leave no doubt.
    constexpr int kRounds = 4;
    constexpr int kOtherRooms = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string seat = "first-" + std::to_string(round);
        TestClient first("First"), second("Second");
        ASSERT_TRUE(connect(first));   // thread 0
        ASSERT_TRUE(connect(second));  // thread 1
        std::vector<std::unique_ptr<TestClient>> makers, idle;
        for (int i = 0; i < kOtherRooms; ++i) {
            makers.push_back(std::make_unique<TestClient>("Maker"));  // thread 0
            ASSERT_TRUE(connect(*makers.back()));
            idle.push_back(std::make_unique<TestClient>("Idle"));  // thread 1
            ASSERT_TRUE(connect(*idle.back()));
        }

        // Both search at the same moment: neither finds a room.
        ASSERT_TRUE(first.rooms.joinRandomRoom());
        ASSERT_TRUE(second.rooms.joinRandomRoom());
        ASSERT_TRUE(pollUntil({&first.rooms, &second.rooms},
                              [&] { return first.events.has("randomFailed:12") && second.events.has("randomFailed:12"); }));
        // The first one's create makes its room, which becomes the one the next search is sent to.
        ASSERT_TRUE(first.create(seat, kSearchRoom));
        ASSERT_EQ(first.rooms.currentRoom().name, seat);
        // Rooms made from the lobby on the same thread, open to random joins.
        for (int i = 0; i < kOtherRooms; ++i)
            ASSERT_TRUE(makers[static_cast<std::size_t>(i)]->create("lobby-" + std::to_string(round) + "-" + std::to_string(i),
                                                                    kSearchRoom));

        const int movesBefore = moves();
        second.rooms.createRoom("second-" + std::to_string(round), kSearchRoom);
        ASSERT_TRUE(pollUntil({&first.rooms, &second.rooms}, [&] { return second.rooms.isInRoom(); })) << serverLog();
        ASSERT_EQ(second.rooms.currentRoom().name, seat) << serverLog();
        EXPECT_TRUE(pollUntil({&first.rooms, &second.rooms}, [&] { return first.rooms.currentRoom().playerCount() == 2; }))
            << "the first searcher waits alone";
        // The case above only arises when the second search crossed to the other thread.
        EXPECT_EQ(moves(), movesBefore + 1) << "the second searcher did not cross threads; the players' threads differ "
                                               "from what this test arranges\n"
                                            << serverLog();

        first.rooms.leaveRoom(false);
        second.rooms.leaveRoom(false);
        for (auto& m : makers) m->rooms.leaveRoom(false);
        pollUntil({&first.rooms, &second.rooms}, [&] { return !first.rooms.isInRoom() && !second.rooms.isInRoom(); });
        for (auto& m : makers) pollUntil({&m->rooms}, [&] { return !m->rooms.isInRoom(); });
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, SearchHandOver,
                         ::testing::Values(Setup{"OneProcess", false}, Setup{"NodeOnRedis", true}),
                         [](const ::testing::TestParamInfo<Setup>& i) { return std::string(i.param.name); });

}  // namespace
