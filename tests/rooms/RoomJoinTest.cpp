/*
 * Drives clients against a test server through creating, joining, closing and leaving rooms, and
 * checks what the requesting client and the other players see. Every test starts its own server,
 * so room names and player numbers don't carry over between tests. Requests are answered later, so
 * a test sends one and then polls the clients involved until a logged event or a piece of room
 * state shows the result. Events are plain text with a detail after the colon: a player's number,
 * as in "playerLeft:2", or a return code, as in "joinFailed:" plus its number. Numbers follow the
 * order of joining within a room, starting at 1 for the creator.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "support/Polling.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

// Keeps the order of the room's player list, so comparing the result with a literal list checks
// the join order as well as the names.
std::vector<std::string> nickNames(const CurrentRoom& room)
{
    std::vector<std::string> out;
    for (const RoomPlayer& p : room.players) out.push_back(p.nickName);
    return out;
}

TEST(RoomJoin, CreatorIsMasterAndJoinerSeesPlayersInJoinOrder)
{
    TestServer server;
    TestClient ann("Ann"), bob("Bob");
    ASSERT_TRUE(ann.connect(server));
    ASSERT_TRUE(bob.connect(server));
    EXPECT_TRUE(ann.events.has("connected:test"));
    EXPECT_EQ(ann.rooms.regionCode(), "test");

    ASSERT_TRUE(ann.create("Room42", RoomOptions{true, true, 2}));
    EXPECT_TRUE(ann.rooms.isMasterClient());
    ASSERT_TRUE(bob.join("Room42"));
    EXPECT_FALSE(bob.rooms.isMasterClient());

    // Bob's own join is done by now, but Ann learns of it through her own polling, so her count
    // has to be waited for before both views are compared.
    ASSERT_TRUE(pollUntil({&ann.rooms, &bob.rooms}, [&] { return ann.rooms.currentRoom().playerCount() == 2; }));
    for (const TestClient* c : {&ann, &bob}) {
        const CurrentRoom& room = c->rooms.currentRoom();
        EXPECT_EQ(room.name, "Room42");
        EXPECT_EQ(room.maxPlayers, 2);
        EXPECT_EQ(nickNames(room), (std::vector<std::string>{"Ann", "Bob"}));
        ASSERT_NE(room.master(), nullptr);
        EXPECT_EQ(room.master()->nickName, "Ann");
    }
    // The creator hears of the newcomer as player 2; the newcomer gets no such event about
    // himself, and finds the earlier players in the room he is handed.
    EXPECT_TRUE(ann.events.has("playerEntered:2:Bob"));
    EXPECT_FALSE(bob.events.has("playerEntered:2:Bob"));
}

// Each row: how the room is prepared, what the second client asks for, and the code it gets.
struct FailureCase {
    const char* name;
    RoomOptions options;   // of the room the first client creates, "Taken"
    bool closeIt;
    int fillers;           // clients who join before the tester
    bool create;           // the tester creates instead of joining
    // "Taken" stands for whatever name the first client's room really got; other texts are sent as
    // they are.
    std::string target;
    int maxPlayers;        // for a tester who creates
    ReturnCode expected;
};

// Test names and failure messages show the row by its name.
void PrintTo(const FailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class RoomRequestFailure : public ::testing::TestWithParam<FailureCase> {};

// Prepares the room in a fixed order: create, fill, close. The filler has to come before the
// closing, since a closed room refuses joins, and the tester's request comes last so that it meets
// the finished state.
TEST_P(RoomRequestFailure, CarriesItsReturnCode)
{
    const FailureCase& c = GetParam();
    TestServer server;
    TestClient owner("Owner"), filler("Filler"), tester("Tester");
    ASSERT_TRUE(owner.connect(server));
    ASSERT_TRUE(filler.connect(server));
    ASSERT_TRUE(tester.connect(server));
    ASSERT_TRUE(owner.create("Taken", c.options));
    // A private room is known by the code the server drew for it.
    const std::string taken = owner.rooms.currentRoom().name;
    const std::string target = c.target == "Taken" ? taken : c.target;
    // One client joins here whatever the number is, while the player count check below adds the
    // number itself, so a row can use only 0 or 1.
    if (c.fillers > 0) {
        ASSERT_TRUE(filler.join(taken));
    }
    if (c.closeIt) {
        ASSERT_TRUE(owner.rooms.closeRoom());
        // Without this wait the tester's join could reach the server before the room is closed,
        // and the row would get a different answer.
        ASSERT_TRUE(pollUntil({&owner.rooms}, [&] { return owner.events.has("roomClosed"); }));
    }

    // Includes the numeric code, so a refusal for the wrong reason doesn't match and the poll
    // below fails, printing the events that did arrive.
    const std::string expected = std::string(c.create ? "createFailed:" : "joinFailed:") +
                                 std::to_string(static_cast<int>(c.expected));
    if (c.create) {
        tester.rooms.createRoom(target, RoomOptions{true, true, c.maxPlayers});
    } else {
        tester.rooms.joinRoom(target);
    }
    ASSERT_TRUE(pollUntil({&tester.rooms, &owner.rooms, &filler.rooms}, [&] { return tester.events.has(expected); }))
        << "events: " << ::testing::PrintToString(tester.events.events);
    EXPECT_FALSE(tester.rooms.isInRoom());
    // The refusal changes nothing for the room's players, and the tester can still play.
    EXPECT_EQ(owner.rooms.currentRoom().playerCount(), 1 + c.fillers);
    EXPECT_TRUE(tester.create("Another"));
}

// Values follow the field order of FailureCase. In "Full" the room takes 2: the owner and one
// filler use both places, so the tester is refused as the third. "ClosedAndFull" is the same room
// closed as well, and fixes which code wins when both apply: RoomClosed. The hidden room takes 1
// and its owner fills it, so RoomFull instead of RoomNotFound shows that the join by its code did
// find the room. Rows that join leave maxPlayers at 0, which is not read for them.
INSTANTIATE_TEST_SUITE_P(
    Codes, RoomRequestFailure,
    ::testing::Values(
        FailureCase{"NameTaken", {true, true, 4}, false, 0, true, "Taken", 2, ReturnCode::RoomNameTaken},
        FailureCase{"EmptyName", {true, true, 4}, false, 0, true, "", 2, ReturnCode::InvalidName},
        FailureCase{"ControlCharacter", {true, true, 4}, false, 0, true, "Bad\nName", 2, ReturnCode::InvalidName},
        FailureCase{"NameTooLong", {true, true, 4}, false, 0, true, std::string(65, 'x'), 2, ReturnCode::InvalidName},
        // Digits alone are private rooms' codes, never the name of a room in the lobby.
        FailureCase{"DigitsOnly", {true, true, 4}, false, 0, true, "4821", 2, ReturnCode::InvalidName},
        FailureCase{"DigitsOnlyWithLeadingZeros", {true, true, 4}, false, 0, true, "0042", 2, ReturnCode::InvalidName},
        FailureCase{"NoPlayers", {true, true, 4}, false, 0, true, "Zero", 0, ReturnCode::InvalidMaxPlayers},
        FailureCase{"TooManyPlayers", {true, true, 4}, false, 0, true, "Huge", 256, ReturnCode::InvalidMaxPlayers},
        FailureCase{"Missing", {true, true, 4}, false, 0, false, "Nowhere", 0, ReturnCode::RoomNotFound},
        FailureCase{"Full", {true, true, 2}, false, 1, false, "Taken", 0, ReturnCode::RoomFull},
        FailureCase{"Closed", {true, true, 4}, true, 0, false, "Taken", 0, ReturnCode::RoomClosed},
        FailureCase{"ClosedAndFull", {true, true, 2}, true, 1, false, "Taken", 0, ReturnCode::RoomClosed},
        FailureCase{"HiddenIsStillJoinableByName", {false, true, 1}, false, 0, false, "Taken", 0, ReturnCode::RoomFull}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return row.param.name; });

// The accepted side of the limits: 1 and 255 work here, while 0 and 256 are refused in the rows
// above.
TEST(RoomJoin, MaxPlayersAtTheEdgesAreAccepted)
{
    TestServer server;
    TestClient a("A");
    ASSERT_TRUE(a.connect(server));
    ASSERT_TRUE(a.create("Solo", RoomOptions{true, true, 1}));
    EXPECT_EQ(a.rooms.currentRoom().maxPlayers, 1);
    a.rooms.leaveRoom(true);
    // The same client creates the second room, so it first waits until it is out of the first.
    ASSERT_TRUE(pollUntil({&a.rooms}, [&] { return a.events.has("leftRoom"); }));
    ASSERT_TRUE(a.create("Crowd", RoomOptions{true, true, 255}));
    EXPECT_EQ(a.rooms.currentRoom().maxPlayers, 255);
}

// Three rooms each miss a single condition: one is not visible, one is closed, and one has 2 of 2
// players. A random join that ignored any of these conditions would succeed at the first attempt,
// where a failure is expected.
TEST(RandomJoin, FindsOnlyAnOpenVisibleRoomWithSpace)
{
    TestServer server;
    TestClient hidden("Hidden"), closed("Closed"), full("Full"), fullMate("FullMate"), open("Open"), seeker("Seeker");
    for (TestClient* c : {&hidden, &closed, &full, &fullMate, &open, &seeker}) ASSERT_TRUE(c->connect(server));
    ASSERT_TRUE(hidden.create("HiddenRoom", RoomOptions{false, true, 4}));
    ASSERT_TRUE(closed.create("ClosedRoom", RoomOptions{true, true, 4}));
    closed.rooms.closeRoom();
    ASSERT_TRUE(pollUntil({&closed.rooms}, [&] { return closed.events.has("roomClosed"); }));
    ASSERT_TRUE(full.create("FullRoom", RoomOptions{true, true, 2}));
    ASSERT_TRUE(fullMate.join("FullRoom"));

    // Nothing fits yet: the failure carries its code.
    ASSERT_TRUE(seeker.rooms.joinRandomRoom());
    const std::string noRoom = "randomFailed:" + std::to_string(static_cast<int>(ReturnCode::NoRoomAvailable));
    ASSERT_TRUE(pollUntil({&seeker.rooms}, [&] { return seeker.events.has(noRoom); }));

    // Now exactly one room fits, with 1 of 2 places taken, so the random choice has a certain
    // outcome and the name can be checked.
    ASSERT_TRUE(open.create("OpenRoom", RoomOptions{true, true, 2}));
    ASSERT_TRUE(seeker.rooms.joinRandomRoom());
    ASSERT_TRUE(pollUntil({&seeker.rooms}, [&] { return seeker.rooms.isInRoom(); }));
    EXPECT_EQ(seeker.rooms.currentRoom().name, "OpenRoom");
    EXPECT_FALSE(seeker.rooms.isMasterClient());
}

// Both clients are on one server and differ only in the version given at connect. A room of the
// other version is answered as not found, the same as a name nobody uses.
TEST(RoomJoin, GameVersionsNeverMeet)
{
    TestServer server;
    TestClient oldBuild("Old"), newBuild("New");
    ASSERT_TRUE(oldBuild.connect(server, "1.0"));
    ASSERT_TRUE(newBuild.connect(server, "2.0"));
    ASSERT_TRUE(oldBuild.create("Room7"));

    newBuild.rooms.joinRoom("Room7");
    const std::string missing = "joinFailed:" + std::to_string(static_cast<int>(ReturnCode::RoomNotFound));
    ASSERT_TRUE(pollUntil({&newBuild.rooms}, [&] { return newBuild.events.has(missing); }));
    newBuild.rooms.joinRandomRoom();
    // Leaves the code out, so any refusal of the random join ends the wait.
    ASSERT_TRUE(pollUntil({&newBuild.rooms}, [&] { return newBuild.events.find("randomFailed:") != ""; }));
    // The same name is free in the other version.
    EXPECT_TRUE(newBuild.create("Room7"));
}

// A, B and C are players 1, 2 and 3, so the role goes to 2 when A leaves and to 3 when B goes.
TEST(RoomJoin, MasterPassesToTheEarliestJoinedRemainingPlayer)
{
    TestServer server;
    TestClient a("A"), b("B"), c("C");
    for (TestClient* x : {&a, &b, &c}) ASSERT_TRUE(x->connect(server));
    ASSERT_TRUE(a.create("Hand", RoomOptions{true, true, 3}));
    ASSERT_TRUE(b.join("Hand"));
    ASSERT_TRUE(c.join("Hand"));
    // A must see all three before leaving, so that the handover is tested with two candidates and
    // not one.
    ASSERT_TRUE(pollUntil({&a.rooms, &b.rooms, &c.rooms}, [&] { return a.rooms.currentRoom().playerCount() == 3; }));

    a.rooms.leaveRoom(true);
    // Waits for both remaining players to hear of the new master, since each one's view is checked
    // separately below.
    ASSERT_TRUE(pollUntil({&a.rooms, &b.rooms, &c.rooms},
                          [&] { return b.events.has("master:2") && c.events.has("master:2") && a.events.has("leftRoom"); }));
    EXPECT_TRUE(b.rooms.isMasterClient());
    EXPECT_FALSE(c.rooms.isMasterClient());
    EXPECT_EQ(nickNames(c.rooms.currentRoom()), (std::vector<std::string>{"B", "C"}));
    EXPECT_TRUE(c.events.has("playerLeft:1"));

    // The new master loses its place the same way; the room goes on with the last one.
    b.rooms.disconnect();
    ASSERT_TRUE(pollUntil({&b.rooms, &c.rooms}, [&] { return c.events.has("master:3") && b.events.has("disconnected"); }));
    EXPECT_TRUE(c.rooms.isMasterClient());
    EXPECT_EQ(c.rooms.currentRoom().playerCount(), 1);
    EXPECT_FALSE(b.rooms.isConnected());
    // A disconnect the client asked for is logged as "disconnected" and not as a lost connection.
    EXPECT_FALSE(b.events.has("lost:" + std::to_string(static_cast<int>(ReturnCode::ConnectionClosed))));
}

TEST(RoomJoin, LeaveCloseAndDisconnectReachTheOthers)
{
    TestServer server;
    TestClient master("M"), guest("G"), late("L");
    for (TestClient* x : {&master, &guest, &late}) ASSERT_TRUE(x->connect(server));
    ASSERT_TRUE(master.create("Events", RoomOptions{true, true, 4}));
    ASSERT_TRUE(guest.join("Events"));

    // Only the master closes; the room stays visible and its players stay.
    EXPECT_FALSE(guest.rooms.closeRoom());
    ASSERT_TRUE(master.rooms.closeRoom());
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return guest.events.has("roomClosed"); }));
    EXPECT_FALSE(guest.rooms.currentRoom().open);
    EXPECT_TRUE(guest.rooms.currentRoom().visible);
    late.rooms.joinRoom("Events");
    ASSERT_TRUE(pollUntil({&late.rooms}, [&] { return late.events.find("joinFailed:") != ""; }));

    guest.rooms.leaveRoom(true);
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms},
                          [&] { return master.events.has("playerLeft:2") && guest.events.has("leftRoom"); }));
    EXPECT_FALSE(guest.rooms.isInRoom());
    // After leaving, the client's current room is emptied, while the master still counts itself.
    EXPECT_EQ(guest.rooms.currentRoom().playerCount(), 0);
    EXPECT_EQ(master.rooms.currentRoom().playerCount(), 1);

    // A player who drops without leaving is reported as having left.
    ASSERT_TRUE(guest.create("Second"));
    // Numbering starts afresh in this room: the guest, who was player 2 before, is now 1, and the
    // late client is 2.
    ASSERT_TRUE(late.join("Second"));
    late.rooms.disconnect();
    ASSERT_TRUE(pollUntil({&guest.rooms, &late.rooms},
                          [&] { return guest.events.has("playerLeft:2") && late.events.has("disconnected"); }));
    // Dropping the connection while in a room gives the client only "disconnected"; "leftRoom"
    // belongs to an actual leave.
    EXPECT_FALSE(late.events.has("leftRoom"));
}

// The leave is called straight after the join, with no polling in between, so the client has not
// yet handled an answer to the join.
TEST(RoomJoin, LeavingWhileTheJoinIsUnderwayCancelsIt)
{
    TestServer server;
    TestClient master("M"), quitter("Q");
    ASSERT_TRUE(master.connect(server));
    ASSERT_TRUE(quitter.connect(server));
    ASSERT_TRUE(master.create("Busy", RoomOptions{true, true, 4}));

    ASSERT_TRUE(quitter.rooms.joinRoom("Busy"));
    quitter.rooms.leaveRoom(false);
    ASSERT_TRUE(pollUntil({&master.rooms, &quitter.rooms}, [&] { return quitter.events.has("leftRoom"); }));
    // The next checks are about things that must not happen, so extra rounds give a late join
    // answer time to arrive and be noticed.
    pollRounds({&master.rooms, &quitter.rooms}, 20);
    EXPECT_FALSE(quitter.rooms.isInRoom());
    EXPECT_FALSE(quitter.events.has("joined"));
    EXPECT_EQ(master.rooms.currentRoom().playerCount(), 1);
}

TEST(RoomJoin, NicknamesTravelAndChangesReachTheRoom)
{
    TestServer server;
    TestClient a("G1234"), b("Player 77");
    ASSERT_TRUE(a.connect(server));
    ASSERT_TRUE(b.connect(server));
    ASSERT_TRUE(a.create("Names"));
    ASSERT_TRUE(b.join("Names"));
    EXPECT_EQ(b.rooms.currentRoom().players.front().nickName, "G1234");

    // The tab shows the difference between the two sides: the client keeps its own name exactly as
    // set, while the other player receives it without the control character, as "RenamedPlayer".
    b.rooms.setNickName("Renamed\tPlayer");
    EXPECT_EQ(b.rooms.nickName(), "Renamed\tPlayer");
    ASSERT_TRUE(pollUntil({&a.rooms, &b.rooms}, [&] {
        // B joined second and so is player 2. The lookup may give null, which counts as not there
        // yet and keeps the poll going.
        const RoomPlayer* p = a.rooms.currentRoom().findPlayer(2);
        return p && p->nickName == "RenamedPlayer";
    }));
}

}  // namespace
