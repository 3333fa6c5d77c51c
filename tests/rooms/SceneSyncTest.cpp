#include <gtest/gtest.h>

#include "support/Polling.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

TEST(SceneSync, MembersWithSyncFollowTheMasterAndLateJoinersLoadTheCurrentScene)
{
    TestServer server;
    TestClient master("M"), follower("F"), loner("L"), late("Late");
    for (TestClient* c : {&master, &follower, &loner, &late}) ASSERT_TRUE(c->connect(server));
    master.rooms.setAutomaticallySyncScene(true);
    follower.rooms.setAutomaticallySyncScene(true);
    late.rooms.setAutomaticallySyncScene(true);
    ASSERT_TRUE(master.create("Room9", RoomOptions{true, true, 4}));
    ASSERT_TRUE(follower.join("Room9"));
    ASSERT_TRUE(loner.join("Room9"));
    EXPECT_FALSE(follower.events.has("scene:Multiplayer"));

    master.rooms.loadScene("Multiplayer");
    // The server tells each member on its own connection: the loner hears of the new scene
    // whenever its copy arrives, not necessarily by the time the follower loads it.
    ASSERT_TRUE(pollUntil({&master.rooms, &follower.rooms, &loner.rooms}, [&] {
        return master.events.has("scene:Multiplayer") && follower.events.has("scene:Multiplayer") &&
               loner.rooms.currentRoom().scene == "Multiplayer";
    }));
    EXPECT_EQ(master.events.count("scene:Multiplayer"), 1);
    EXPECT_EQ(follower.events.count("scene:Multiplayer"), 1);

    // A late joiner loads the room's scene as it joins: the load follows the join at once.
    const std::size_t beforeJoin = late.events.events.size();
    ASSERT_TRUE(late.join("Room9"));
    ASSERT_TRUE(pollUntil({&late.rooms}, [&] { return late.events.has("scene:Multiplayer"); }));
    ASSERT_GE(late.events.events.size(), beforeJoin + 2);
    EXPECT_EQ(late.events.events[beforeJoin], "joined");
    EXPECT_EQ(late.events.events[beforeJoin + 1], "scene:Multiplayer");
    EXPECT_EQ(late.events.count("scene:Multiplayer"), 1);

    pollRounds({&master.rooms, &follower.rooms, &loner.rooms}, 10);
    EXPECT_FALSE(loner.events.has("scene:Multiplayer"));
}

TEST(SceneSync, OnlyTheMastersLoadTravels)
{
    TestServer server;
    TestClient master("M"), member("F"), late("Late");
    for (TestClient* c : {&master, &member, &late}) {
        ASSERT_TRUE(c->connect(server));
        c->rooms.setAutomaticallySyncScene(true);
    }
    ASSERT_TRUE(master.create("Code123", RoomOptions{false, true, 3}));
    const std::string code = master.rooms.currentRoom().name;  // drawn by the server
    ASSERT_TRUE(member.join(code));

    // The friend asks for the match screen itself: it loads locally and nobody follows.
    member.rooms.loadScene("Multiplayer");
    ASSERT_TRUE(pollUntil({&member.rooms}, [&] { return member.events.has("scene:Multiplayer"); }));
    pollRounds({&master.rooms, &member.rooms}, 20);
    EXPECT_FALSE(master.events.has("scene:Multiplayer"));
    EXPECT_EQ(master.rooms.currentRoom().scene, "");

    // After a hand-over the new master's load is the one that travels.
    master.rooms.leaveRoom(true);
    ASSERT_TRUE(pollUntil({&master.rooms, &member.rooms}, [&] { return member.rooms.isMasterClient(); }));
    member.rooms.loadScene("GameOver");
    ASSERT_TRUE(late.join(code));
    ASSERT_TRUE(pollUntil({&late.rooms, &member.rooms}, [&] { return late.events.has("scene:GameOver"); }));
}

TEST(SceneSync, LoadingOutsideARoomOnlyLoadsLocally)
{
    TestClient alone("A");
    alone.rooms.loadScene("MainMenu");
    pollRounds({&alone.rooms}, 2);
    EXPECT_TRUE(alone.events.has("scene:MainMenu"));
    alone.rooms.loadScene("");
    pollRounds({&alone.rooms}, 2);
    EXPECT_EQ(alone.events.count("scene:"), 0);
}

}  // namespace
