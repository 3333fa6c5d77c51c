#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/CuttableRelay.h"
#include "support/Polling.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

// A room whose only player has dropped keeps that player's place for a rejoin. Meanwhile
// nobody else is offered it: it leaves the lobby's list, random joins do not pick it and a
// join by name is refused. Its player's rejoin gets in, and it is offered again.
namespace {

bool listed(const RoomService& rooms, const std::string& name)
{
    for (const RoomListEntry& r : rooms.lobbyRooms())
        if (r.name == name) return true;
    return false;
}

class AwayRooms : public ::testing::Test {
protected:
    static ServerConfig config()
    {
        ServerConfig c = TestServer::quickConfig();
        c.rejoinWindow = std::chrono::seconds(22);
        return c;
    }
    void SetUp() override
    {
        relay = std::make_unique<CuttableRelay>(server.port());
        maker.rooms.setRejoinTime(20);
        ASSERT_TRUE(maker.connectTo(relay->url()));
        ASSERT_TRUE(maker.create("Lone", RoomOptions{true, true, 2}));
        ASSERT_TRUE(watcher.connect(server));
        ASSERT_TRUE(watcher.rooms.joinLobby());
        ASSERT_TRUE(pollUntil({&watcher.rooms}, [&] { return listed(watcher.rooms, "Lone"); }));
        ASSERT_TRUE(stranger.connect(server));
    }
    // The maker's network goes away; the server keeps its place.
    void dropMaker()
    {
        relay->setOffline(true);
        relay->cut();
    }

    TestServer server{config()};
    std::unique_ptr<CuttableRelay> relay;
    TestClient maker{"Maker"};
    TestClient watcher{"Watcher"};
    TestClient stranger{"Stranger"};
};

TEST_F(AwayRooms, ARoomWhosePlayersAreAllAwayIsOfferedToNobodyUntilOneIsBack)
{
    dropMaker();
    ASSERT_TRUE(pollUntil({&watcher.rooms, &maker.rooms}, [&] { return !listed(watcher.rooms, "Lone"); }));

    // No random pick: the stranger is told there is no room.
    ASSERT_TRUE(stranger.rooms.joinRandomRoom());
    ASSERT_TRUE(pollUntil({&stranger.rooms}, [&] { return !stranger.events.find("randomFailed:").empty(); }));
    EXPECT_FALSE(stranger.rooms.isInRoom());
    // No join by name.
    EXPECT_FALSE(stranger.join("Lone"));
    EXPECT_FALSE(stranger.rooms.isInRoom());
    EXPECT_FALSE(stranger.events.find("joinFailed:").empty());

    // The maker's network comes back: its rejoin gets in, and the room is offered again.
    relay->setOffline(false);
    ASSERT_TRUE(pollUntil({&maker.rooms, &watcher.rooms}, [&] { return maker.rooms.isInRoom() && !maker.rooms.isRejoining(); },
                          std::chrono::seconds(20)));
    EXPECT_EQ(maker.rooms.currentRoom().name, "Lone");
    ASSERT_TRUE(pollUntil({&watcher.rooms, &maker.rooms}, [&] { return listed(watcher.rooms, "Lone"); }));
    EXPECT_TRUE(stranger.join("Lone"));
    EXPECT_EQ(stranger.rooms.currentRoom().playerCount(), 2);
}

}  // namespace
