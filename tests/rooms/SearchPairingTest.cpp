#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/TestClient.h"
#include "support/TestServer.h"

// Random searches made at the same moment: each searcher asks for a random room and, when
// there is none, makes one of its own, as the game's search does. Two who ask together both
// hear "no room", so both make a room; the server must still put them in the same one.
namespace {

struct Searcher : RoomListener {
    explicit Searcher(int number) : client("Searcher" + std::to_string(number)), name("Room" + std::to_string(number))
    {
        events = client.rooms.subscribe(*this);
    }
    void onJoinRandomFailed(ReturnCode, const std::string&) override
    {
        ++misses;
        RoomOptions options;
        options.visible = true;
        options.open = true;
        options.maxPlayers = 2;
        client.rooms.createRoom(name, options);
    }
    void onCreateRoomFailed(ReturnCode, const std::string& message) override { failures.push_back(message); }
    TestClient client;
    std::string name;
    Subscription events;
    int misses = 0;
    std::vector<std::string> failures;
};

class SearchPairing : public ::testing::TestWithParam<std::size_t> {
protected:
    static ServerConfig config(std::size_t threads)
    {
        ServerConfig c = TestServer::quickConfig();
        c.threads = threads;
        return c;
    }
    // n searchers connect, then all ask in the same instant; true once each is in a room with
    // a second player. rooms: how many players each room ended with.
    bool searchTogether(TestServer& server, int n, std::map<std::string, int>& rooms, std::string& why)
    {
        std::vector<std::unique_ptr<Searcher>> searchers;
        for (int i = 0; i < n; ++i) {
            searchers.push_back(std::make_unique<Searcher>(m_next++));
            if (!searchers.back()->client.connect(server)) {
                why = "a searcher could not connect";
                return false;
            }
        }
        for (auto& s : searchers) s->client.rooms.joinRandomRoom();
        const auto paired = [&] {
            for (auto& s : searchers)
                if (!s->client.rooms.isInRoom() || s->client.rooms.currentRoom().playerCount() != 2) return false;
            return true;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!paired() && std::chrono::steady_clock::now() < deadline) {
            for (auto& s : searchers) s->client.rooms.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A moment more, so that a third player who wrongly came into a room would show.
        for (int round = 0; round < 50; ++round) {
            for (auto& s : searchers) s->client.rooms.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rooms.clear();
        for (auto& s : searchers) {
            if (!s->failures.empty()) why += "create failed: " + s->failures.front() + "; ";
            if (s->client.rooms.isInRoom()) rooms[s->client.rooms.currentRoom().name] = s->client.rooms.currentRoom().playerCount();
            else why += s->client.rooms.nickName() + " is in no room; ";
        }
        const bool ok = paired();
        for (auto& s : searchers) s->client.rooms.leaveRoom(false);
        for (int round = 0; round < 20; ++round)
            for (auto& s : searchers) s->client.rooms.poll();
        return ok;
    }
    int m_next = 1000;
};

TEST_P(SearchPairing, TwoWhoSearchAtTheSameMomentMeetFiftyTimesInFifty)
{
    TestServer server{config(GetParam())};
    int met = 0;
    std::string lastWhy;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::map<std::string, int> rooms;
        std::string why;
        if (searchTogether(server, 2, rooms, why)) ++met;
        else lastWhy = why + " rooms: " + std::to_string(rooms.size());
    }
    EXPECT_EQ(met, 50) << lastWhy;
}

TEST_P(SearchPairing, TwentyWhoSearchAtOnceMakeTenPairs)
{
    TestServer server{config(GetParam())};
    std::map<std::string, int> rooms;
    std::string why;
    EXPECT_TRUE(searchTogether(server, 20, rooms, why)) << why;
    EXPECT_EQ(rooms.size(), 10u) << why;
    for (const auto& [name, players] : rooms) EXPECT_EQ(players, 2) << name;
}

INSTANTIATE_TEST_SUITE_P(Threads, SearchPairing, ::testing::Values(std::size_t{1}, std::size_t{4}),
                         [](const ::testing::TestParamInfo<std::size_t>& i) {
                             return std::to_string(i.param) + (i.param == 1 ? "Thread" : "Threads");
                         });

}  // namespace
