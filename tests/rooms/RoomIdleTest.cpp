// A room is kept while it is played in: one whose players send nothing but pings is closed
// after the idle time, with a reason, while a room whose players stream stays.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/RawSocket.h"
#include "support/TestServer.h"

namespace {

using CM = ClientMessage;
using SM = ServerMessage;
using Clock = std::chrono::steady_clock;

TEST(RoomIdle, ARoomWithoutGameMessagesClosesWithAReasonAndABusyOneStays)
{
    ServerConfig config = TestServer::quickConfig();
    config.roomIdleTimeout = std::chrono::seconds(2);
    config.idleTimeout = std::chrono::seconds(20);  // no pings needed while the test waits
    TestServer server(config);
    RawSocket quietMaster(server.port()), quietGuest(server.port()), busyMaster(server.port()), busyGuest(server.port());
    for (RawSocket* s : {&quietMaster, &quietGuest, &busyMaster, &busyGuest}) ASSERT_TRUE(s->hello());
    quietMaster.send(CM{CM::CreateRoom{"quiet", true, true, 2}});
    ASSERT_TRUE(quietMaster.waitFor(SM::Op::JoinedRoom));
    quietGuest.send(CM{CM::JoinRoom{"quiet"}});
    ASSERT_TRUE(quietGuest.waitFor(SM::Op::JoinedRoom));
    busyMaster.send(CM{CM::CreateRoom{"busy", true, true, 2}});
    ASSERT_TRUE(busyMaster.waitFor(SM::Op::JoinedRoom));
    busyGuest.send(CM{CM::JoinRoom{"busy"}});
    ASSERT_TRUE(busyGuest.waitFor(SM::Op::JoinedRoom));

    // The busy room's master calls every 300 ms; nobody in the quiet room sends anything.
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(4500)) {
        busyMaster.send(CM{CM::CallOthers{1, "tick", {1}}});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(quietMaster.waitFor(SM::Op::LeftRoom, std::chrono::seconds(1)));
    ASSERT_TRUE(quietMaster.lastError.has_value());
    EXPECT_EQ(quietMaster.lastError->code, ReturnCode::RoomExpired);
    EXPECT_NE(quietMaster.lastError->message.find("no game message"), std::string::npos) << quietMaster.lastError->message;
    EXPECT_TRUE(quietGuest.waitFor(SM::Op::LeftRoom, std::chrono::seconds(1)));
    // The busy room is still there: its guest gets the calls and no left-room.
    int calls = 0;
    while (calls < 14 && busyGuest.waitForAny({SM::Op::RemoteCall, SM::Op::LeftRoom}, std::chrono::seconds(2)) &&
           std::holds_alternative<SM::RemoteCall>(busyGuest.received.back().body))
        ++calls;
    EXPECT_EQ(calls, 14);
    for (const SM& m : busyGuest.received) EXPECT_FALSE(std::holds_alternative<SM::LeftRoom>(m.body));
    // The name is free again.
    quietGuest.send(CM{CM::CreateRoom{"quiet", true, true, 2}});
    EXPECT_TRUE(quietGuest.waitFor(SM::Op::JoinedRoom));
}

}  // namespace
