// Private rooms' codes: drawn by the server from protocol 5 on, named by the client before it.
// Every create that tells whether a code was free is a guess or comes out of a small budget
// per address, so that making rooms tells nobody where a friend's room is.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "protocol/MessageCodec.h"
#include "server/rooms/PrivateCodes.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

using CM = ClientMessage;
using SM = ServerMessage;

bool hasCodeForm(const std::string& name)
{
    return !name.empty() && name.size() <= 4 && name.find_first_not_of("0123456789") == std::string::npos &&
           std::to_string(std::stoi(name)) == name;
}

std::unique_ptr<RawSocket> connect(const TestServer& server, const std::string& source, std::uint32_t protocol = 0)
{
    auto s = std::make_unique<RawSocket>(server.port(), 0, source);
    if (!s->hello("1", protocol)) return nullptr;
    return s;
}

// The answer to the last room request: the request-failed, or the joined-room (code Ok).
struct Answer {
    ReturnCode code = ReturnCode::ConnectionClosed;
    std::string room;     // joined: the room's name
    std::string message;  // failed: the reason
};

Answer answerOf(RawSocket& s)
{
    Answer a;
    if (!s.waitForAny({SM::Op::RequestFailed, SM::Op::JoinedRoom})) return a;
    if (const auto* failed = std::get_if<SM::RequestFailed>(&s.received.back().body)) {
        a.code = failed->code;
        a.message = failed->message;
    } else {
        a.code = ReturnCode::Ok;
        a.room = std::get<SM::JoinedRoom>(s.received.back().body).name;
    }
    return a;
}

Answer createPrivate(RawSocket& s, const std::string& name)
{
    s.send(CM{CM::CreateRoom{name, false, true, 2}});
    return answerOf(s);
}

void leave(RawSocket& s)
{
    s.send(CM{CM::LeaveRoom{false}});
    ASSERT_TRUE(s.waitFor(SM::Op::LeftRoom));
}

TEST(PrivateCodes, TheCodeFormIsDigitsOnly)
{
    for (const char* name : {"0", "7", "0042", "4821", "9999", "123456"}) EXPECT_TRUE(PrivateCodes::hasCodeForm(name)) << name;
    for (const char* name : {"", "Room42", "42a", " 42", "4 2", "-1", "+5", "\xd9\xa3"}) // U+0663, an Arabic-Indic 3
        EXPECT_FALSE(PrivateCodes::hasCodeForm(name)) << name;
}

// Draws among the free codes are uniform, however few are left, and none is drawn once every
// code is taken.
TEST(PrivateCodes, ADrawIsUniformAmongTheFreeCodes)
{
    struct Case {
        const char* name;
        std::set<std::string> free;
    };
    for (const Case& c : {Case{"MostFree", {}}, Case{"ThreeLeft", {"0", "5000", "9999"}}, Case{"OneLeft", {"77"}},
                          Case{"NoneLeft", {"none"}}}) {
        SCOPED_TRACE(c.name);
        const bool allFree = c.free.empty();
        const auto taken = [&](const std::string& code) {
            EXPECT_TRUE(hasCodeForm(code)) << code;
            return !allFree && !c.free.count(code);
        };
        std::map<std::string, int> drawn;
        const int draws = allFree ? 3000 : 600;
        for (int i = 0; i < draws; ++i) {
            const auto code = PrivateCodes::pickFree(taken);
            if (c.free.count("none")) {
                ASSERT_FALSE(code.has_value());
                break;
            }
            ASSERT_TRUE(code.has_value());
            ++drawn[*code];
        }
        if (c.free.count("none")) continue;
        if (allFree) {
            // 3000 draws from 10 000 codes: a few hundred codes twice, none much more often.
            EXPECT_GT(drawn.size(), 2500u);
            for (const auto& [code, n] : drawn) EXPECT_LE(n, 6) << code;
            continue;
        }
        ASSERT_EQ(drawn.size(), c.free.size());
        const double share = static_cast<double>(draws) / static_cast<double>(c.free.size());
        for (const auto& [code, n] : drawn) {
            EXPECT_TRUE(c.free.count(code)) << code;
            EXPECT_NEAR(n, share, share * 0.25) << code;  // over 4 standard deviations
        }
    }
}

// 300 rooms asked for at once on a server of four threads, all proposing the same code: each
// gets a code of its own, drawn by the server, and a friend finds the room by it. Drawn with no
// regard for each other, two of 300 codes would meet in all but about 1 % of runs.
TEST(PrivateCodes, TheServerDrawsAUniqueCodeAndIgnoresTheProposal)
{
    TestServer server;
    std::vector<std::unique_ptr<RawSocket>> makers;
    for (int i = 0; i < 300; ++i) {
        makers.push_back(connect(server, "127.0." + std::to_string(10 + i / 10) + "." + std::to_string(i % 10 + 1)));
        ASSERT_TRUE(makers.back());
    }
    for (auto& m : makers) m->send(CM{CM::CreateRoom{"4821", false, true, 2}});
    std::set<std::string> codes;
    for (auto& m : makers) {
        const Answer a = answerOf(*m);
        ASSERT_EQ(a.code, ReturnCode::Ok) << a.message;
        EXPECT_TRUE(hasCodeForm(a.room)) << a.room;
        codes.insert(a.room);
    }
    EXPECT_EQ(codes.size(), makers.size());

    TestClient friendPlayer("Friend");
    ASSERT_TRUE(friendPlayer.connect(server));
    const std::string code = *codes.begin();
    ASSERT_TRUE(friendPlayer.join(code));
    EXPECT_EQ(friendPlayer.rooms.currentRoom().name, code);
    EXPECT_FALSE(friendPlayer.rooms.currentRoom().visible);
}

// What a create of each kind costs: a client that names its private room's code (protocol 3
// and 4) pays a guess whether the room is made or the code was taken; a code the server draws
// and a room of the lobby cost none; a code its own address holds tells it nothing.
struct GuessCase {
    const char* name;
    std::uint32_t protocol;
    bool visible;
    bool nameTheFriendsCode;  // the create names the code of another address's private room
    bool nameItsOwnCode;      // ... of a private room of its own address
    ReturnCode createAnswer;
    ReturnCode joinAnswerAfter;  // a join by a free code once the three creates are answered
};

void PrintTo(const GuessCase& row, std::ostream* out)
{
    *out << row.name;
}

class CreateGuesses : public ::testing::TestWithParam<GuessCase> {};

TEST_P(CreateGuesses, CountAsTheAnswerTells)
{
    const GuessCase& c = GetParam();
    ServerConfig config = TestServer::quickConfig();
    config.guessesPerConnection = 3;
    config.guessesPerAddress = 3;
    config.guessesPerServer = 100;
    TestServer server(config);
    auto friendHost = connect(server, "127.0.1.1");
    auto ownHost = connect(server, "127.0.2.1");
    ASSERT_TRUE(friendHost && ownHost);
    const Answer friendRoom = createPrivate(*friendHost, "x");
    const Answer ownRoom = createPrivate(*ownHost, "x");
    ASSERT_EQ(friendRoom.code, ReturnCode::Ok);
    ASSERT_EQ(ownRoom.code, ReturnCode::Ok);

    auto prober = connect(server, "127.0.2.1", c.protocol);  // the address of ownHost
    ASSERT_TRUE(prober);
    for (int i = 0; i < 3; ++i) {
        const std::string name = c.nameTheFriendsCode ? friendRoom.room
                                 : c.nameItsOwnCode   ? ownRoom.room
                                 : c.visible          ? "Table" + std::to_string(i)
                                                      : std::to_string(7000 + i);
        prober->send(CM{CM::CreateRoom{name, c.visible, true, 2}});
        const Answer a = answerOf(*prober);
        EXPECT_EQ(a.code, c.createAnswer) << i << ": " << a.message;
        if (a.code == ReturnCode::Ok) leave(*prober);
    }
    prober->send(CM{CM::JoinRoom{"9876"}});
    const Answer join = answerOf(*prober);
    EXPECT_EQ(join.code, c.joinAnswerAfter) << join.message;
    // The friend's room is found as ever, by a player who has guessed nothing.
    auto friendPlayer = connect(server, "127.0.3.1");
    ASSERT_TRUE(friendPlayer);
    friendPlayer->send(CM{CM::JoinRoom{friendRoom.room}});
    EXPECT_EQ(answerOf(*friendPlayer).code, ReturnCode::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CreateGuesses,
    ::testing::Values(
        GuessCase{"OldClientMakesItsRooms", 4, false, false, false, ReturnCode::Ok, ReturnCode::TooManyGuesses},
        GuessCase{"OldestClientMakesItsRooms", 3, false, false, false, ReturnCode::Ok, ReturnCode::TooManyGuesses},
        GuessCase{"OldClientHitsTheFriendsCode", 4, false, true, false, ReturnCode::RoomNameTaken,
                  ReturnCode::TooManyGuesses},
        GuessCase{"OldClientNamesItsOwnCode", 4, false, false, true, ReturnCode::RoomNameTaken, ReturnCode::RoomNotFound},
        GuessCase{"ServerDrawsTheCodes", 5, false, false, false, ReturnCode::Ok, ReturnCode::RoomNotFound},
        GuessCase{"ServerDrawsEvenWhenTheFriendsCodeIsProposed", 5, false, true, false, ReturnCode::Ok,
                  ReturnCode::RoomNotFound},
        GuessCase{"VisibleRooms", 5, true, false, false, ReturnCode::Ok, ReturnCode::RoomNotFound},
        // A room of the lobby may not take a code's form, so its create tells nothing of codes.
        GuessCase{"VisibleRoomOnTheFriendsCode", 5, true, true, false, ReturnCode::InvalidName, ReturnCode::RoomNotFound},
        GuessCase{"OldClientsVisibleRoomOnTheFriendsCode", 4, true, true, false, ReturnCode::InvalidName,
                  ReturnCode::RoomNotFound}),
    [](const auto& row) { return std::string(row.param.name); });

// Each address may have privateRoomsPerAddress private rooms open, being made, or closed less
// than the hidden-room timeout ago, whatever protocol it speaks; past them it is told when to
// try again, and other addresses are not held back.
TEST(PrivateRoomBudget, RefusesPastItWithTheWaitAndLetsOtherAddressesIn)
{
    ServerConfig config = TestServer::quickConfig();
    config.privateRoomsPerAddress = 2;
    config.hiddenRoomTimeout = std::chrono::seconds(600);
    TestServer server(config);
    struct Case {
        const char* name;
        std::uint32_t protocol;
        bool leaveEach;    // the rooms close at once, or stay open
        const char* wait;  // what the refusal says
    };
    int block = 10;
    for (const Case& c : {Case{"ClosedRooms", 5, true, "try again in 600 seconds"},
                          Case{"ClosedRoomsOfAnOldClient", 4, true, "try again in 600 seconds"},
                          Case{"OpenRooms", 5, false, "try again once one has closed"}}) {
        SCOPED_TRACE(c.name);
        const std::string address = "127.0." + std::to_string(block++) + ".1";
        std::vector<std::unique_ptr<RawSocket>> makers;
        for (int i = 0; i < 2; ++i) {
            makers.push_back(connect(server, address, c.protocol));
            ASSERT_TRUE(makers.back());
            const Answer made = createPrivate(*makers.back(), std::to_string(100 + i));
            ASSERT_EQ(made.code, ReturnCode::Ok) << made.message;
            if (c.leaveEach) leave(*makers.back());
        }
        auto s = connect(server, address, c.protocol);
        ASSERT_TRUE(s);
        const Answer refused = createPrivate(*s, "102");
        EXPECT_EQ(refused.code, ReturnCode::TooManyRequests);
        EXPECT_NE(refused.message.find(c.wait), std::string::npos) << refused.message;
        // A room of the lobby is no private room.
        s->send(CM{CM::CreateRoom{"Table", true, true, 2}});
        EXPECT_EQ(answerOf(*s).code, ReturnCode::Ok);
    }
    // Another address makes its room, and the refused ones took none of its share.
    auto other = connect(server, "127.0.7.1");
    ASSERT_TRUE(other);
    EXPECT_EQ(createPrivate(*other, "x").code, ReturnCode::Ok);
}

}  // namespace
