/*
 * Runs a real test server with several clients and checks what a client in the lobby is told about
 * rooms. In the fixture tests the watcher stays in the lobby while A, B and C make, enter, close
 * and leave rooms, and each step polls the clients until the expected event or list state shows
 * up. Expectations are read from two places: the room list the client holds now, and its log of
 * events. The last test fills the server with bare sockets instead, enough to make the list span
 * three pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "protocol/ProtocolLimits.h"
#include "support/Polling.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

std::vector<std::string> listedNames(const RoomService& rooms)
{
    std::vector<std::string> names;
    for (const RoomListEntry& r : rooms.lobbyRooms()) names.push_back(r.name);
    return names;
}

// Gives a pointer into the service's own list, or null if no room has that name. The callers use
// it at once and look the room up again after each poll, since a poll may change the list.
const RoomListEntry* listed(const RoomService& rooms, const std::string& name)
{
    for (const RoomListEntry& r : rooms.lobbyRooms())
        if (r.name == name) return &r;
    return nullptr;
}

class Lobby : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs with a client that is not connected.
        for (TestClient* client : {&watcher, &a, &b, &c}) ASSERT_TRUE(client->connect(server));
        ASSERT_TRUE(watcher.rooms.joinLobby());
        // A list report comes even when there are no rooms; waiting for it means that later
        // reports come from what the test does.
        ASSERT_TRUE(pollUntil({&watcher.rooms}, [&] { return watcher.events.find("roomList:") != ""; }));
        EXPECT_TRUE(watcher.rooms.isInLobby());
        EXPECT_TRUE(watcher.events.has("lobbyJoined"));
        EXPECT_TRUE(watcher.rooms.lobbyRooms().empty());
    }

    // Polls all four clients, so that a wait on what one of them sees also moves the ones whose
    // actions lead to it.
    bool pollAll(const std::function<bool()>& done)
    {
        return pollUntil({&watcher.rooms, &a.rooms, &b.rooms, &c.rooms}, done);
    }

    // Declared before the clients, so it is destroyed after them.
    TestServer server;
    TestClient watcher{"Watcher"}, a{"A"}, b{"B"}, c{"C"};
};

TEST_F(Lobby, ARoomReportedAgainKeepsOneEntryWithItsLatestCount)
{
    ASSERT_TRUE(a.create("Alpha", RoomOptions{true, true, 2}));
    ASSERT_TRUE(pollAll([&] { return listed(watcher.rooms, "Alpha") != nullptr; }));
    EXPECT_EQ(listed(watcher.rooms, "Alpha")->playerCount, 1);

    ASSERT_TRUE(b.join("Alpha"));
    // The event reads name/players/max players/open/visible. The wait is on this text and not on
    // the list size, which should be 1 before and after B enters.
    ASSERT_TRUE(pollAll([&] { return watcher.events.has("roomList:Alpha/2/2/open/visible;"); }));
    EXPECT_EQ(listedNames(watcher.rooms), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(listed(watcher.rooms, "Alpha")->playerCount, 2);
    EXPECT_EQ(listed(watcher.rooms, "Alpha")->maxPlayers, 2);
}

TEST_F(Lobby, ClosedHiddenAndEmptiedRoomsLeaveTheList)
{
    ASSERT_TRUE(a.create("Alpha", RoomOptions{true, true, 2}));
    ASSERT_TRUE(b.create("Beta", RoomOptions{true, true, 2}));
    ASSERT_TRUE(c.create("4821", RoomOptions{false, true, 2}));
    const std::string code = c.rooms.currentRoom().name;
    // Three rooms exist by now, but C's was made with visible false, so the list settles at two.
    ASSERT_TRUE(pollAll([&] { return listedNames(watcher.rooms).size() == 2; }));
    EXPECT_EQ(listed(watcher.rooms, code), nullptr);

    // Closing reports the room once more, closed, so the list drops it.
    ASSERT_TRUE(a.rooms.closeRoom());
    // The count is still 1: closing shuts the room to newcomers and leaves A inside.
    ASSERT_TRUE(pollAll([&] { return watcher.events.has("roomList:Alpha/1/2/closed/visible;"); }));
    EXPECT_EQ(listedNames(watcher.rooms), (std::vector<std::string>{"Beta"}));
    EXPECT_TRUE(a.rooms.isInRoom());

    // The last player leaving removes the room.
    b.rooms.leaveRoom(true);
    ASSERT_TRUE(pollAll([&] { return watcher.events.has("roomList:Beta/0/2/open/visible/removed;"); }));
    EXPECT_TRUE(watcher.rooms.lobbyRooms().empty());
    EXPECT_EQ(watcher.events.find("roomList:" + code), "");
}

TEST_F(Lobby, ANewcomerGetsTheListAndARoomMemberHearsNoMore)
{
    ASSERT_TRUE(a.create("Alpha", RoomOptions{true, true, 3}));
    ASSERT_TRUE(b.create("Closed", RoomOptions{true, false, 3}));
    ASSERT_TRUE(pollAll([&] { return listed(watcher.rooms, "Alpha") != nullptr; }));

    c.rooms.joinLobby();
    ASSERT_TRUE(pollAll([&] { return c.events.find("roomList:") != ""; }));
    // The exact comparison also shows that B's room, made with open false, is not in a newcomer's
    // list.
    EXPECT_EQ(listedNames(c.rooms), (std::vector<std::string>{"Alpha"}));

    // Entering a room leaves the lobby.
    ASSERT_TRUE(c.join("Alpha"));
    EXPECT_FALSE(c.rooms.isInLobby());
    // Marks a place in C's log, so that the list report it got on joining the lobby is not counted
    // below.
    const std::size_t heard = c.events.events.size();
    ASSERT_TRUE(watcher.rooms.leaveLobby());
    ASSERT_TRUE(pollAll([&] { return watcher.events.has("lobbyLeft"); }));
    EXPECT_FALSE(watcher.rooms.isInLobby());
    EXPECT_TRUE(watcher.rooms.lobbyRooms().empty());
    const std::size_t afterLeaving = watcher.events.events.size();
    a.rooms.leaveRoom(true);
    // A made the room and is player 1. Once C hears of the leaving, the server has handled a
    // change that lobby members would be told of.
    ASSERT_TRUE(pollAll([&] { return c.events.has("playerLeft:1"); }));
    // Ten more rounds give a stray list report time to arrive before its absence is checked.
    pollRounds({&watcher.rooms, &c.rooms}, 10);
    EXPECT_EQ(c.events.findSince(heard, "roomList:"), "");
    EXPECT_EQ(watcher.events.findSince(afterLeaving, "roomList:"), "");
}

}  // namespace

namespace {
// A long room list comes a page at a time, in name order, the next page when the client asks.
TEST(LobbyPages, TheListComesAPageAtATimeOnRequest)
{
    // The room makers are bare sockets that never answer a ping: the idle limit stays far
    // above however long a loaded machine takes to make them all.
    ServerConfig config = TestServer::quickConfig();
    config.idleTimeout = std::chrono::seconds(60);
    TestServer server(config);
    // Keeps every socket open to the end of the test: a room whose last player goes leaves the
    // list.
    std::vector<std::unique_ptr<RawSocket>> hosts;
    const int rooms = 2 * static_cast<int>(ProtocolLimits::kMaxRoomListEntries) + 4;
    for (int i = 0; i < rooms; ++i) {
        // The last address byte is 1 + i % 200: 1 for i = 0, 200 for i = 199, then 1 again, so it
        // stays within a byte.
        hosts.push_back(std::make_unique<RawSocket>(server.port(), 0, "127.0.1." + std::to_string(1 + i % 200)));
        ASSERT_TRUE(hosts.back()->hello());
        char name[16];
        // Three digits with leading zeros make text order the same as number order; without them
        // "room10" would sort before "room2".
        std::snprintf(name, sizeof name, "room%03d", i);
        hosts.back()->send(ClientMessage{ClientMessage::CreateRoom{name, true, true, 2}});
        ASSERT_TRUE(hosts.back()->waitFor(ServerMessage::Op::JoinedRoom));
    }
    TestClient watcher;
    ASSERT_TRUE(watcher.connect(server));
    EXPECT_FALSE(watcher.rooms.requestMoreRooms());  // not in the lobby
    ASSERT_TRUE(watcher.rooms.joinLobby());
    std::vector<std::size_t> sizes;
    for (int page = 0; page < 3; ++page) {
        // The client's list grows page by page. With a limit of k entries the sizes are k, then
        // 2k, then all 2k + 4 rooms, where the cap applies. The first page comes from joining, the
        // others from the requests below.
        const std::size_t expected = std::min<std::size_t>(rooms, (page + 1) * ProtocolLimits::kMaxRoomListEntries);
        ASSERT_TRUE(pollUntil({&watcher.rooms}, [&] { return watcher.rooms.lobbyRooms().size() == expected; }))
            << "page " << page << ": " << watcher.rooms.lobbyRooms().size();
        EXPECT_EQ(watcher.rooms.lobbyHasMoreRooms(), page < 2) << page;
        // The pages run in name order: everything so far sorts before what comes next.
        std::vector<std::string> names = listedNames(watcher.rooms);
        std::sort(names.begin(), names.end());
        char last[16];
        // Numbers start at 0, so a list of 10 rooms must end with "room009".
        std::snprintf(last, sizeof last, "room%03zu", expected - 1);
        EXPECT_EQ(names.back(), last);
        if (page < 2) {
            ASSERT_TRUE(watcher.rooms.requestMoreRooms());
            EXPECT_FALSE(watcher.rooms.requestMoreRooms());  // one page at a time
        }
    }
    // Still in the lobby, but with the whole list here there is no page left to ask for.
    EXPECT_FALSE(watcher.rooms.requestMoreRooms());
    // Changes reach the rooms already seen.
    hosts[0]->send(ClientMessage{ClientMessage::CloseRoom{}});
    EXPECT_TRUE(pollUntil({&watcher.rooms}, [&] { return !listed(watcher.rooms, "room000"); }));
}
}  // namespace
