// The byte caps leave the game's own traffic far inside them: the largest state-stream update
// a match sends, at the rate a match sends it, and at the most the client may be set to.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "core/board/Board.h"
#include "protocol/MessageCodec.h"
#include "server/rooms/ServerConfig.h"

namespace {

using CM = ClientMessage;
using SM = ServerMessage;

// What the room master's player object writes, every value at its widest: the score, a
// social-network user id (numeric, up to 20 digits), the chat picture, the last line as
// "kind,row,column,value", the code, the turn time, and every box of the board.
std::vector<StreamValue> widestUpdate()
{
    constexpr std::int32_t kWide = std::numeric_limits<std::int32_t>::min();
    const std::string wideInt = std::to_string(kWide);
    std::vector<StreamValue> values{kWide, std::string(20, '9'), kWide,
                                    wideInt + "," + wideInt + "," + wideInt + "," + wideInt, kWide, 0.123456f};
    for (int i = 0; i < Board::kBoxes * Board::kBoxes; ++i) values.emplace_back(kWide);
    return values;
}

TEST(ByteCaps, TheLargestMatchUpdateIsFarInsideTheCaps)
{
    const std::vector<StreamValue> values = widestUpdate();
    const std::string in = MessageCodec::encode(CM{CM::WriteStream{1001, values}});
    const std::string out = MessageCodec::encode(SM{SM::StreamUpdate{1001, values}});
    // Two bytes of WebSocket header, four of the client's mask.
    const double inBytes = static_cast<double>(in.size() + 6);
    const double outBytes = static_cast<double>(out.size() + 4);
    std::cout << "widest match update: " << in.size() << " bytes from the client, " << out.size()
              << " bytes relayed (payload)\n";
    const ServerConfig shipped;
    constexpr double kMatchRate = 10;   // updates a second a match sends
    constexpr double kClientMost = 100;  // the most a client may be set to
    EXPECT_LE(kMatchRate * inBytes * 10, shipped.bytesInPerSecond) << "less than ten times inside the cap";
    EXPECT_LE(kClientMost * inBytes, shipped.bytesInPerSecond);
    // A two-player room: the one other player relays to each member.
    EXPECT_LE(kMatchRate * outBytes * 10, shipped.relayBytesPerSecond);
    EXPECT_LE(kClientMost * outBytes, shipped.relayBytesPerSecond);
}

}  // namespace
