#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RawSocket.h"
#include "support/TestServer.h"

namespace {

using CM = ClientMessage;
using SM = ServerMessage;

// A call whose frame falls in one of the WebSocket length classes: under 126 bytes, a 16-bit
// length, and several kilobytes.
std::vector<StreamValue> callArgs(int index)
{
    std::vector<StreamValue> args{index};
    const int strings = index % 3 == 0 ? 0 : index % 3 == 1 ? 1 : 12;
    for (int s = 0; s < strings; ++s) args.emplace_back(std::string(300 + (index + s) % 200, static_cast<char>('a' + s)));
    return args;
}

// A player whose phone stops reading for a while (a small receive window, nothing read) gets
// its messages queued on the server; once it reads again they must arrive whole, each of its
// size, and in the order they were sent, however many the server writes at once.
TEST(SlowReader, FramesQueuedForAPlayerWhoFellBehindArriveWholeAndInOrder)
{
    TestServer server;
    RawSocket reader(server.port(), 4096);
    RawSocket sender(server.port());
    ASSERT_TRUE(reader.hello());
    ASSERT_TRUE(sender.hello());
    reader.send(CM{CM::CreateRoom{"behind", true, true, 2}});
    ASSERT_TRUE(reader.waitFor(SM::Op::JoinedRoom));
    sender.send(CM{CM::JoinRoom{"behind"}});
    ASSERT_TRUE(sender.waitFor(SM::Op::JoinedRoom));
    ASSERT_TRUE(reader.waitFor(SM::Op::PlayerEntered));

    constexpr int kCalls = 300;
    for (int i = 0; i < kCalls; ++i) sender.send(CM{CM::CallOthers{1, "tick", callArgs(i)}});
    // The sender hears nothing back for calls: a later request proves the server read them all.
    sender.send(CM{CM::LeaveLobby{}});
    ASSERT_TRUE(sender.waitFor(SM::Op::LobbyLeft));

    reader.received.clear();
    int calls = 0;
    while (calls < kCalls && reader.waitFor(SM::Op::RemoteCall)) ++calls;
    ASSERT_EQ(calls, kCalls);
    int expected = 0;
    for (const SM& message : reader.received) {
        const auto* call = std::get_if<SM::RemoteCall>(&message.body);
        if (!call) continue;
        ASSERT_EQ(call->args, callArgs(expected)) << "call " << expected;
        ++expected;
    }
    EXPECT_EQ(expected, kCalls);
    EXPECT_FALSE(reader.closed);
}

}  // namespace
