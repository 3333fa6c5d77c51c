/*
 * Puts a real client in front of a server that plays a fixed script of frames, and checks how the
 * client takes messages it should not accept. A script begins with a welcome, may pause until the
 * client asks to join, and then sends the frame under test. In the first group that frame must end
 * the session without any trace of it in the game's events. In the second, a redirect that cannot
 * be followed must fail the join and leave the connection as it was.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"
#include "support/HostileServer.h"
#include "support/Polling.h"
#include "support/TestClient.h"

namespace {

using SM = ServerMessage;
using Frame = HostileServer::Frame;

// Encodes with the real codec, so a row built this way is wrong in what it says and not in how it
// is packed. The two flags mark a text frame and a pause for the join request; both are off here.
Frame message(SM::Body body)
{
    return Frame{MessageCodec::encode(SM{std::move(body)}), false, false};
}

// Carries the version the client expects, so the session gets past its start. The name "test"
// comes back in the event "connected:test".
Frame welcome()
{
    return message(SM::Welcome{ProtocolLimits::kProtocolVersion, "test"});
}

// Sends nothing itself but holds the script until the client has asked to join. Without it
// joinedAsSecond would come unasked, which is the RoomNobodyAskedFor row.
Frame waitForJoinRequest()
{
    return Frame{"", false, true};
}

// The room the hostile server puts the client in: actor 1 is the master, the client is 2.
Frame joinedAsSecond()
{
    // The numbers 2, 2, 1 are the seats, the client's own actor and the master. Later frames in a
    // script are judged against this room.
    return message(SM::JoinedRoom{"Room1", true, true, 2, 2, 1, "", {{1, "Host", false}, {2, "Me", false}}, "secret"});
}

struct ClientCase {
    const char* name;
    std::vector<Frame> script;
    // Has to agree with the script: rows with true contain waitForJoinRequest, and rows with false
    // do not.
    bool joins;           // the client asks to join a room after connecting
    ReturnCode expected;
};

// Test names and failure messages show the row by its name.
void PrintTo(const ClientCase& row, std::ostream* out)
{
    *out << row.name;
}

class WhatTheClientAccepts : public ::testing::TestWithParam<ClientCase> {};

// Plays the row's script to a fresh client, waits for the loss and then checks the reason, the
// client's state, its events, the server's side of the socket and the log.
TEST_P(WhatTheClientAccepts, ABadMessageEndsTheSessionWithoutReachingTheGame)
{
    const ClientCase& c = GetParam();
    HostileServer server(c.script);
    TestClient client("Me");
    client.rooms.setGameVersion("1");
    ASSERT_TRUE(client.rooms.connect(RoomServiceConfig{server.url(), "", "", ""}));
    if (c.joins) {
        // Only joining rows wait to be connected. In the others the bad frame follows the welcome
        // at once, so the session may be over before a poll would see it connected.
        ASSERT_TRUE(pollUntil({&client.rooms}, [&] { return client.rooms.isConnected(); }));
        ASSERT_TRUE(client.rooms.joinRoom("Room1"));
    }
    ASSERT_TRUE(pollUntil({&client.rooms}, [&] { return client.events.find("lost:") != ""; }));
    EXPECT_EQ(client.events.find("lost:"), "lost:" + std::to_string(static_cast<int>(c.expected)));
    EXPECT_FALSE(client.rooms.isConnected());
    EXPECT_FALSE(client.rooms.isInRoom());
    EXPECT_TRUE(client.rooms.networkObjects().empty());
    // Nothing of the bad message reached the game: the last events are the join (if any) and the loss.
    for (const std::string& e : client.events.events)
        EXPECT_TRUE(e == "connected:test" || e == "joined" || e.rfind("lost:", 0) == 0) << e;
    // The client must also close its end of the socket, not just report the loss.
    EXPECT_TRUE(pollUntil({&client.rooms}, [&] { return server.clientHungUp(); }));
    // Guards the call to back() on the next line, which needs at least one entry.
    ASSERT_FALSE(client.log.lines().empty());
    EXPECT_EQ(client.log.lines().back().rfind("rooms: connection lost: ", 0), 0u) << client.log.lines().back();
}

const std::string kGarbage = "\xc1\x00\xff";

// Rows that use joinedAsSecond break one rule of that room, where actors 1 and 2 are present: a
// newcomer numbered 1 is not after 2, a new master 9 is not in the room, and a call from actor 2
// would come from the client itself. Goodbye differs from the rest: its message is proper, and the
// code it carries is the one that has to be reported.
INSTANTIATE_TEST_SUITE_P(
    Rows, WhatTheClientAccepts,
    ::testing::Values(
        ClientCase{"Garbage", {welcome(), Frame{kGarbage}}, false, ReturnCode::MalformedMessage},
        ClientCase{"TextFrame", {welcome(), Frame{"hello", true}}, false, ReturnCode::MalformedMessage},
        ClientCase{"Oversized", {welcome(), Frame{std::string(64 * 1024 + 1, '\x90')}}, false, ReturnCode::MalformedMessage},
        ClientCase{"UnknownOperation", {welcome(), Frame{std::string("\x91\xcc\xc8", 3)}}, false, ReturnCode::MalformedMessage},
        ClientCase{"OtherProtocolVersion", {message(SM::Welcome{ProtocolLimits::kProtocolVersion + 1, "test"})}, false, ReturnCode::MalformedMessage},
        ClientCase{"SecondWelcome", {welcome(), welcome()}, false, ReturnCode::MalformedMessage},
        ClientCase{"RoomNobodyAskedFor", {welcome(), joinedAsSecond()}, false, ReturnCode::MalformedMessage},
        ClientCase{"OverfullRoomInTheList", {welcome(), message(SM::RoomList{{{"R", true, true, 5, 2, false}}})}, false,
                   ReturnCode::MalformedMessage},
        ClientCase{"MorePlayersThanSeats",
                   {welcome(), waitForJoinRequest(),
                    message(SM::JoinedRoom{"Room1", true, true, 2, 2, 1, "", {{1, "A", false}, {2, "Me", false}, {3, "C", false}}, ""})},
                   true, ReturnCode::MalformedMessage},
        ClientCase{"LocalPlayerMissing",
                   {welcome(), waitForJoinRequest(), message(SM::JoinedRoom{"Room1", true, true, 2, 7, 1, "", {{1, "A", false}}, ""})},
                   true, ReturnCode::MalformedMessage},
        ClientCase{"NewcomerOutOfJoinOrder",
                   {welcome(), waitForJoinRequest(), joinedAsSecond(), message(SM::PlayerEntered{{1, "Again"}})}, true,
                   ReturnCode::MalformedMessage},
        ClientCase{"MasterWhoIsNotThere",
                   {welcome(), waitForJoinRequest(), joinedAsSecond(), message(SM::PlayerLeft{1, 9})}, true,
                   ReturnCode::MalformedMessage},
        ClientCase{"ObjectIdInTheSceneRange",
                   {welcome(), waitForJoinRequest(), joinedAsSecond(),
                    message(SM::ObjectCreated{5, 1, "Player", Vector3{}, Rotation{}, 0, {}})},
                   true, ReturnCode::MalformedMessage},
        ClientCase{"StreamOfNoObject",
                   {welcome(), waitForJoinRequest(), joinedAsSecond(), message(SM::StreamUpdate{4000, {std::int32_t{1}}})},
                   true, ReturnCode::MalformedMessage},
        ClientCase{"CallFromThisClientItself",
                   {welcome(), waitForJoinRequest(), joinedAsSecond(), message(SM::RemoteCall{1, 2, "RPC_SyncTimer", {1.f}})},
                   true, ReturnCode::MalformedMessage},
        ClientCase{"RedirectNobodyAskedFor",
                   {welcome(), message(SM::Redirect{SM::Request::JoinRoom, "ws://127.0.0.1:1/", "t1"})}, false,
                   ReturnCode::MalformedMessage},
        ClientCase{"RedirectForAnotherRequest",
                   {welcome(), waitForJoinRequest(),
                    message(SM::Redirect{SM::Request::JoinRandomRoom, "ws://127.0.0.1:1/", "t1"})},
                   true, ReturnCode::MalformedMessage},
        ClientCase{"Goodbye", {welcome(), message(SM::Error{ReturnCode::ServerShuttingDown, "bye", true})}, false,
                   ReturnCode::ServerShuttingDown}),
    [](const ::testing::TestParamInfo<ClientCase>& row) { return row.param.name; });

// A redirect the client cannot or will not follow fails the join and nothing else: the client
// stays connected where it was.
struct RedirectCase {
    const char* name;
    std::string url;
    // An empty ticket is reason enough not to follow, even when the address is well formed.
    std::string ticket;
};

// GoogleTest finds this by the type of its argument, so it must stay in the same namespace as
// RedirectCase.
void PrintTo(const RedirectCase& row, std::ostream* out)
{
    *out << row.name;
}

class RedirectsNotFollowed : public ::testing::TestWithParam<RedirectCase> {};

// The redirect answers the very request the client made, so it is no breach of the protocol,
// unlike the redirect rows above. It must end in joinFailed with ConnectionFailed, with no loss.
TEST_P(RedirectsNotFollowed, FailTheJoinAndKeepTheConnection)
{
    const RedirectCase& c = GetParam();
    HostileServer server({welcome(), waitForJoinRequest(), message(SM::Redirect{SM::Request::JoinRoom, c.url, c.ticket})});
    TestClient client("Me");
    client.rooms.setGameVersion("1");
    ASSERT_TRUE(client.rooms.connect(RoomServiceConfig{server.url(), "", "", ""}));
    ASSERT_TRUE(pollUntil({&client.rooms}, [&] { return client.rooms.isConnected(); }));
    ASSERT_TRUE(client.rooms.joinRoom("Room1"));
    ASSERT_TRUE(pollUntil({&client.rooms}, [&] { return client.events.find("joinFailed:") != ""; }, std::chrono::seconds(15)));
    EXPECT_EQ(client.events.find("joinFailed:"), "joinFailed:" + std::to_string(static_cast<int>(ReturnCode::ConnectionFailed)));
    EXPECT_TRUE(client.rooms.isConnected());
    EXPECT_FALSE(client.rooms.isInRoom());
    EXPECT_EQ(client.events.find("lost:"), "");
}

// Gets a port on which nothing listens: port 0 lets the system pick a free one, and the acceptor
// gives it up on return. io is declared first because it has to outlive the acceptor.
unsigned short closedPort()
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();  // closed again when a goes
}

// The first three rows have one fault each: a change from ws to wss, a scheme that is not a
// WebSocket one, and a missing ticket. The last is well formed throughout and fails because nobody
// answers at that port.
INSTANTIATE_TEST_SUITE_P(
    Rows, RedirectsNotFollowed,
    ::testing::Values(RedirectCase{"FromWsToWss", "wss://127.0.0.1:1/", "t1"},
                      RedirectCase{"NotAnAddress", "http://127.0.0.1:1/", "t1"},
                      RedirectCase{"NoTicket", "ws://127.0.0.1:1/", ""},
                      RedirectCase{"NodeNotThere", "ws://127.0.0.1:" + std::to_string(closedPort()) + "/", "t1"}),
    [](const ::testing::TestParamInfo<RedirectCase>& row) { return row.param.name; });

}  // namespace
