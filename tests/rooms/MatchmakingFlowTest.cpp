#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "support/CallRecorder.h"
#include "support/Polling.h"
#include "platform/device/RecordingLog.h"
#include "support/TestServer.h"
#include "platform/rooms/WebSocketRoomClient.h"

namespace {

// Drives one phone through random matchmaking the way the matchmaking screens do: connect,
// join a random room or make "Room" plus a number (again on failure), wait for the room to
// fill, then the master closes it and loads the match for everyone.
class Matchmaker : public RoomListener {
public:
    Matchmaker(RoomService& rooms, const std::string& url, unsigned seed) : m_rooms(rooms), m_random(seed)
    {
        m_subscription = rooms.subscribe(*this);
        rooms.setGameVersion("3");
        rooms.connect(RoomServiceConfig{url, "", "", ""});
    }

    void onConnectedToMaster(const std::string&) override
    {
        m_rooms.setAutomaticallySyncScene(true);
        m_rooms.joinRandomRoom();
    }
    void onJoinRandomFailed(ReturnCode, const std::string&) override { createRoom(); }
    void onCreateRoomFailed(ReturnCode, const std::string&) override
    {
        ++createFailures;
        createRoom();
    }
    void onJoinedRoom() override { checkFull(); }
    void onPlayerEntered(const RoomPlayer&) override { checkFull(); }
    void onSceneLoadRequested(const std::string& scene) override { loadedScene = scene; }

    std::string loadedScene;
    int createFailures = 0;
    std::vector<std::string> namesTried;

private:
    void createRoom()
    {
        // A tiny range makes the name clash that the screen must survive.
        namesTried.push_back("Room" + std::to_string(std::uniform_int_distribution<int>(0, 1)(m_random)));
        m_rooms.createRoom(namesTried.back(), RoomOptions{true, true, 2});
    }
    void checkFull()
    {
        if (m_rooms.isMasterClient() && m_rooms.currentRoom().playerCount() == m_rooms.currentRoom().maxPlayers) {
            m_rooms.closeRoom();
            m_rooms.loadScene("Multiplayer");
        }
    }

    RoomService& m_rooms;
    std::mt19937 m_random;
    Subscription m_subscription;
};

TEST(MatchmakingFlow, TwoPhonesMeetAndBothLoadTheMatch)
{
    TestServer server;
    RecordingLog logA, logB, logC;
    WebSocketRoomClient a(logA), b(logB), c(logC);
    // The third phone first takes one of the two names (with a room nobody may join), so a
    // creator may clash with it.
    c.setGameVersion("3");
    c.connect(RoomServiceConfig{server.url(), "", "", ""});
    ASSERT_TRUE(pollUntil({&c}, [&] { return c.isConnected(); }));
    c.createRoom("Room0", RoomOptions{true, false, 2});
    ASSERT_TRUE(pollUntil({&c}, [&] { return c.isInRoom(); }));

    Matchmaker first(a, server.url(), 1);
    ASSERT_TRUE(pollUntil({&a, &c}, [&] { return a.isInRoom(); }));
    Matchmaker second(b, server.url(), 2);
    ASSERT_TRUE(pollUntil({&a, &b, &c}, [&] { return first.loadedScene == "Multiplayer" && second.loadedScene == "Multiplayer"; }));

    EXPECT_EQ(a.currentRoom().name, "Room1");
    EXPECT_EQ(b.currentRoom().name, "Room1");
    EXPECT_TRUE(a.isMasterClient());
    EXPECT_FALSE(a.currentRoom().open);
    // Seed 1 draws 0 first: the taken name, then the free one.
    EXPECT_EQ(first.namesTried, (std::vector<std::string>{"Room0", "Room1"}));
    EXPECT_EQ(first.createFailures, 1);
    EXPECT_TRUE(second.namesTried.empty());

    // The waiting room's timer call reaches the newcomer.
    CallRecorder waitingRoom;
    Subscription view = b.attachView(1, waitingRoom);
    ASSERT_TRUE(a.callOthers(1, "RPC_SyncTimer", {StreamValue(9.f)}));
    ASSERT_TRUE(pollUntil({&a, &b}, [&] { return waitingRoom.calls.size() == 1; }));
    EXPECT_FLOAT_EQ(waitingRoom.calls[0].floatArg(0), 9.f);
}

}  // namespace
