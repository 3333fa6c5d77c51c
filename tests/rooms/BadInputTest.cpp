/*
 * Drives a test server through raw connections that send broken, forbidden, excessive or missing
 * messages, and checks what the server does with the sender and what it does not do to others.
 * Most tests run beside a live two-phone match: a writer on one phone feeds a numbered stream
 * through the server to a reader on the other, so a lost, reordered or forged update shows up as a
 * wrong number. The match has to be running before the third connection acts, and it is checked
 * again afterwards. The last tests start a server of their own, without a match, for the handshake
 * limit, the connection cap and the content of the logs.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"
#include "support/MatchStreamView.h"
#include "support/Polling.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

using CM = ClientMessage;

// Builds the payload one value at a time, so zero bytes stay in it, where a plain string literal
// would end at the first one. The cast brings values above 127 into a char: bytes({0x91, 0x63})
// gives a string of exactly two bytes.
std::string bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list) out.push_back(static_cast<char>(b));
    return out;
}

// The server for a match beside an attacker. The test's phones are polled only between the
// attacker's steps, and a loaded machine may leave them unpolled for seconds, so the idle and
// handshake limits are far above any such pause: a connection dropped here is dropped for
// what it did, never for the machine being slow.
ServerConfig patientConfig()
{
    ServerConfig config = TestServer::quickConfig();
    config.idleTimeout = std::chrono::seconds(60);
    config.handshakeTimeout = std::chrono::seconds(30);
    return config;
}

// A match between two phones that must go on, untouched, whatever a third connection does.
class ParallelGame : public ::testing::Test {
protected:
    explicit ParallelGame(ServerConfig config = patientConfig()) : server(config) {}

    // Builds the match in a fixed order: the master creates the room before the guest joins, which
    // leaves the third of the three seats for the raw connection. That is why the tests wait for
    // "playerLeft:3". The ASSERTs stop the set-up at the first failure, since later steps use the
    // ids and views made by earlier ones.
    void SetUp() override
    {
        ASSERT_TRUE(master.connect(server));
        ASSERT_TRUE(guest.connect(server));
        ASSERT_TRUE(master.create("Match", RoomOptions{true, true, 3}));
        ASSERT_TRUE(guest.join("Match"));
        for (TestClient* c : {&master, &guest}) {
            c->rooms.setSerializationRate(100);
            ASSERT_TRUE(c->rooms.createObject("Player", Vec3{}, Rotation{}, 0, {}));
        }
        // Both phones must know both objects before the ids are read and the views attached,
        // because each phone also attaches a reader to the object it did not create.
        ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] {
            return master.rooms.networkObjects().size() == 2 && guest.rooms.networkObjects().size() == 2;
        }));
        // The two objects are made over two connections, so the server may number either
        // first: each is told by its owner.
        for (const NetworkObject& o : master.rooms.networkObjects())
            (o.isMine ? masterObject : guestObject) = o.id;
        // Zero is the starting value of both ids, so these two checks prove that the loop met one
        // object of the master's own and one of the guest's.
        ASSERT_NE(masterObject, 0);
        ASSERT_NE(guestObject, 0);
        // Both streams start at score 1 because expectGameGoesOn wants received[0] to hold 1,
        // received[1] to hold 2 and so on. The userId tells the streams apart: "1234" comes from
        // the master, "null" from the guest.
        masterWriter.next = MatchUpdate{1, "1234", 0, "null", 0, 15.f, std::vector<std::int32_t>(25, 0)};
        guestWriter.next = MatchUpdate{1, "null", 0, "null", 0, 15.f, {}};
        // Each phone writes to its own object and reads the other's, so masterWriter feeds
        // guestReader and guestWriter feeds masterReader. The subscriptions are kept in subs for
        // the length of the test.
        subs.push_back(master.rooms.attachView(masterObject, masterWriter));
        subs.push_back(master.rooms.attachView(guestObject, masterReader));
        subs.push_back(guest.rooms.attachView(guestObject, guestWriter));
        subs.push_back(guest.rooms.attachView(masterObject, guestReader));
        // Proves that the match runs before the test body does anything, so a failure later on can
        // be put down to what the test did.
        expectGameGoesOn();
    }

    // Both phones keep getting each other's updates, complete, in order and unforged.
    void expectGameGoesOn()
    {
        // The counts are taken before polling, so updates that had already arrived do not pass for
        // signs of life: a reader holding 12 has to reach 17.
        const std::size_t a = masterReader.received.size(), b = guestReader.received.size();
        ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms},
                              [&] { return masterReader.received.size() >= a + 5 && guestReader.received.size() >= b + 5; }));
        for (const MatchStreamView* r : {&masterReader, &guestReader}) {
            EXPECT_EQ(r->malformed, 0);
            // Goes through the whole history, not just the new updates. Index 4 must hold score 5,
            // so a dropped, doubled or swapped update shifts the numbers and fails here. A forged
            // score of 99 could fit only at index 98, and there its userId would still give it
            // away.
            for (std::size_t i = 0; i < r->received.size(); ++i) {
                ASSERT_EQ(r->received[i].score, static_cast<std::int32_t>(i) + 1);
                ASSERT_EQ(r->received[i].userId, r == &guestReader ? "1234" : "null");
            }
        }
        EXPECT_TRUE(master.rooms.isInRoom());
        EXPECT_TRUE(guest.rooms.isInRoom());
        // find gives an empty string when no event starts with the prefix, so these lines say that
        // neither phone lost its connection.
        EXPECT_EQ(master.events.find("lost:"), "");
        EXPECT_EQ(guest.events.find("lost:"), "");
        EXPECT_EQ(guest.events.find("refused:"), "");
    }

    // Waits, polling both phones, for a line of the server's log that holds fragment; the
    // server writes a closed connection's line after the room has heard that it left, so
    // the line may come a moment after the event. The log is shown when none comes.
    ::testing::AssertionResult serverLogs(const std::string& fragment)
    {
        // Reads the log anew on every poll round, so a line written while the wait is under way is
        // still found.
        const auto holds = [&] {
            const auto lines = server.logLines();
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
        };
        if (pollUntil({&master.rooms, &guest.rooms}, holds)) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "no server log line holds '" << fragment << "':";
        for (const std::string& l : server.logLines()) failure << "\n  " << l;
        return failure;
    }

    // The order of these members matters when the fixture is destroyed: subs goes before the views
    // and the clients it ties together, and the server goes last, after both phones.
    TestServer server;
    TestClient master{"Master"}, guest{"Guest"};
    MatchStreamView masterWriter{false}, masterReader{false}, guestWriter{false}, guestReader{true};
    std::vector<Subscription> subs;
    std::int32_t masterObject = 0, guestObject = 0;
};

// Each value picks the one message that HostileInput sends. A new value needs a case in the switch
// and also a row in the suite, since without a row it is not run.
enum class Attack {
    NotMessagePack, CutShort, Oversized, UnknownOperation, TextFrame, BeforeHello, SecondHello, WrongFieldType,
    TrailingBytes, TooDeep, HugeDeclaredList, NotFiniteFloat, DoubleFloat, LongName, BrokenUtf8, HugeInteger,
    ForeignObjectWrite, WriteFromOutside, CallFromOutside, CallToNoView, CloseByNonMaster, SceneByNonMaster,
};

// One row of the table: how far the raw connection gets before it sends its message, and how the
// server has to answer. With fatal set the connection must be closed; without it the sender gets
// an error and must still be served.
struct AttackCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    Attack attack;
    bool hello;          // the attacker says hello first
    bool joinsMatch;     // and sits in the match room
    ReturnCode expected; // Ok: closed by the WebSocket layer itself
    bool fatal;
};

// Test names and failure messages show the row by its name.
void PrintTo(const AttackCase& row, std::ostream* out)
{
    *out << row.name;
}

// GoogleTest builds a new fixture for each row, so every row has its own server and match and
// cannot be upset by the row before it.
class HostileInput : public ParallelGame, public ::testing::WithParamInterface<AttackCase> {};

// Brings the connection to the state the row asks for, sends a single message, checks the answer
// and then checks that the match has not noticed.
TEST_P(HostileInput, IsRejectedWhileTheMatchGoesOn)
{
    const AttackCase& c = GetParam();
    RawSocket attacker(server.port());
    if (c.hello) {
        ASSERT_TRUE(attacker.hello());
    }
    // Waits for the server's answer, so the message under test is certain to come from a member of
    // the room.
    if (c.joinsMatch) {
        attacker.send(CM{CM::JoinRoom{"Match"}});
        ASSERT_TRUE(attacker.waitFor(ServerMessage::Op::JoinedRoom));
    }
    // Laid out like the first six fields of a MatchUpdate, but with a score and userId that
    // neither phone writes, so a relayed copy would fail in expectGameGoesOn.
    const std::vector<StreamValue> forged = {std::int32_t{99}, std::string("forged"), std::int32_t{0}, std::string("0,0,0,1"),
                                             std::int32_t{4}, 0.f};
    // A proper message, to which TrailingBytes adds one byte, so the extra byte is the only thing
    // wrong with it.
    const std::string valid = MessageCodec::encode(CM{CM::JoinLobby{}});
    switch (c.attack) {
    case Attack::NotMessagePack: attacker.sendBinary(bytes({0xc1, 0xc1, 0xc1})); break;
    case Attack::CutShort: attacker.sendBinary(bytes({0x93, 0x05})); break;
    // One byte over the limit, the smallest size that must be turned away.
    case Attack::Oversized: attacker.sendBinary(std::string(ProtocolLimits::kMaxClientMessageBytes + 1, '\x90')); break;
    case Attack::UnknownOperation: attacker.sendBinary(bytes({0x91, 0x63})); break;
    case Attack::TextFrame: attacker.sendText("{\"op\":\"join\"}"); break;
    // This row has hello set to false, so the join is the first message the server gets on this
    // connection.
    case Attack::BeforeHello: attacker.send(CM{CM::JoinRoom{"Match"}}); break;
    case Attack::SecondHello: attacker.send(CM{CM::Hello{1, "1", "again", ""}}); break;
    case Attack::WrongFieldType: attacker.sendBinary(bytes({0x92, 0x06, 0x2a})); break;
    case Attack::TrailingBytes: attacker.sendBinary(std::string(valid).append(1, '\0')); break;
    case Attack::TooDeep: attacker.sendBinary(bytes({0x93, 0x0c, 0xcd, 0x03, 0xe8, 0x91, 0x91, 0x91, 0x01})); break;
    case Attack::HugeDeclaredList: attacker.sendBinary(bytes({0x93, 0x0c, 0xcd, 0x03, 0xe8, 0xdd, 0x7f, 0xff, 0xff, 0xff})); break;
    case Attack::NotFiniteFloat:
        attacker.sendBinary(bytes({0x93, 0x0c, 0xcd, 0x03, 0xe8, 0x91, 0xca, 0x7f, 0xc0, 0x00, 0x00}));
        break;
    case Attack::DoubleFloat:
        attacker.sendBinary(bytes({0x93, 0x0c, 0xcd, 0x03, 0xe8, 0x91, 0xcb, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0}));
        break;
    case Attack::LongName: attacker.send(CM{CM::JoinRoom{std::string(ProtocolLimits::kMaxNameBytes + 1, 'R')}}); break;
    case Attack::BrokenUtf8: attacker.send(CM{CM::JoinRoom{"Match\xc3"}}); break;
    case Attack::HugeInteger:
        attacker.sendBinary(bytes({0x93, 0x0c, 0xcd, 0x03, 0xe8, 0x91, 0xcf, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
        break;
    // Both cases send the same write and differ only in joinsMatch. From a member of the room it
    // is refused with NotOwner, as the object is the master's; from a connection outside the room
    // it is refused with NotInRoom.
    case Attack::ForeignObjectWrite:
    case Attack::WriteFromOutside: attacker.send(CM{CM::WriteStream{masterObject, forged}}); break;
    case Attack::CallFromOutside: attacker.send(CM{CM::CallOthers{1, "RPC_SyncTimer", {0.f}}}); break;
    // The offset gives an id well away from the match's two objects, so the call names a view that
    // is not there.
    case Attack::CallToNoView: attacker.send(CM{CM::CallOthers{masterObject + 500, "RPC_SyncTimer", {0.f}}}); break;
    case Attack::CloseByNonMaster: attacker.send(CM{CM::CloseRoom{}}); break;
    case Attack::SceneByNonMaster: attacker.send(CM{CM::LoadScene{"Evil"}}); break;
    }

    if (c.fatal) {
        ASSERT_TRUE(attacker.waitForClose());
        // Ok here means that no error message is expected before the close, so the close code is
        // all there is to check.
        if (c.expected == ReturnCode::Ok) {
            EXPECT_EQ(attacker.closeCode, 1009);  // message too big
        } else {
            // Must hold before the next two lines read through the optional.
            ASSERT_TRUE(attacker.lastError.has_value());
            EXPECT_EQ(attacker.lastError->code, c.expected);
            EXPECT_TRUE(attacker.lastError->fatal);
            EXPECT_EQ(attacker.closeCode, 1008);  // policy violation
        }
    } else {
        // The error has to arrive before lastError is read, as it is empty until then.
        ASSERT_TRUE(attacker.waitFor(ServerMessage::Op::Error));
        EXPECT_EQ(attacker.lastError->code, c.expected);
        EXPECT_FALSE(attacker.lastError->fatal);
        // Refused, not thrown out: the connection still answers.
        attacker.send(CM{CM::LeaveLobby{}});
        EXPECT_TRUE(attacker.waitFor(ServerMessage::Op::LobbyLeft));
    }
    // Only a connection that sat in the room causes a playerLeft event; for the other rows this
    // wait would time out. It also puts the check of the match after the room has dealt with the
    // departure.
    if (c.joinsMatch && c.fatal) {
        ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return master.events.has("playerLeft:3"); }));
    }
    expectGameGoesOn();
    // These three lines catch a CloseRoom or LoadScene that was refused to its sender but carried
    // out all the same.
    EXPECT_TRUE(master.rooms.currentRoom().open);
    EXPECT_EQ(master.events.find("scene:"), "");
    EXPECT_EQ(guest.events.find("scene:"), "");
}

// The columns follow AttackCase: hello, joinsMatch, expected, fatal. Rows that end in false are
// messages the server can read but whose sender may not do what they ask; the rest cost the sender
// its connection. The lambda names each test after its row, as in
// Rows/HostileInput.IsRejectedWhileTheMatchGoesOn/CutShort.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostileInput,
    ::testing::Values(
        AttackCase{"NotMessagePack", Attack::NotMessagePack, true, true, ReturnCode::MalformedMessage, true},
        AttackCase{"CutShort", Attack::CutShort, true, false, ReturnCode::MalformedMessage, true},
        AttackCase{"Oversized", Attack::Oversized, true, true, ReturnCode::Ok, true},
        AttackCase{"UnknownOperation", Attack::UnknownOperation, true, true, ReturnCode::UnknownOperation, true},
        AttackCase{"TextFrame", Attack::TextFrame, true, false, ReturnCode::MalformedMessage, true},
        AttackCase{"BeforeHello", Attack::BeforeHello, false, false, ReturnCode::HelloRequired, true},
        AttackCase{"SecondHello", Attack::SecondHello, true, false, ReturnCode::HelloRequired, true},
        AttackCase{"WrongFieldType", Attack::WrongFieldType, true, false, ReturnCode::MalformedMessage, true},
        AttackCase{"TrailingBytes", Attack::TrailingBytes, true, false, ReturnCode::MalformedMessage, true},
        AttackCase{"TooDeep", Attack::TooDeep, true, true, ReturnCode::MalformedMessage, true},
        AttackCase{"HugeDeclaredList", Attack::HugeDeclaredList, true, true, ReturnCode::MalformedMessage, true},
        AttackCase{"NotFiniteFloat", Attack::NotFiniteFloat, true, true, ReturnCode::MalformedMessage, true},
        AttackCase{"DoubleFloat", Attack::DoubleFloat, true, true, ReturnCode::MalformedMessage, true},
        AttackCase{"LongName", Attack::LongName, true, false, ReturnCode::MalformedMessage, true},
        AttackCase{"BrokenUtf8", Attack::BrokenUtf8, true, false, ReturnCode::MalformedMessage, true},
        AttackCase{"HugeInteger", Attack::HugeInteger, true, true, ReturnCode::MalformedMessage, true},
        AttackCase{"ForeignObjectWrite", Attack::ForeignObjectWrite, true, true, ReturnCode::NotOwner, false},
        AttackCase{"WriteFromOutside", Attack::WriteFromOutside, true, false, ReturnCode::NotInRoom, false},
        AttackCase{"CallFromOutside", Attack::CallFromOutside, true, false, ReturnCode::NotInRoom, false},
        AttackCase{"CallToNoView", Attack::CallToNoView, true, true, ReturnCode::UnknownView, false},
        AttackCase{"CloseByNonMaster", Attack::CloseByNonMaster, true, true, ReturnCode::NotMaster, false},
        AttackCase{"SceneByNonMaster", Attack::SceneByNonMaster, true, true, ReturnCode::NotMaster, false}),
    [](const ::testing::TestParamInfo<AttackCase>& row) { return row.param.name; });

// Here the idle limit is what the test is about: short, but still well above a pause of the
// test's own polling, which goes on all the while.
ServerConfig shortIdleConfig()
{
    // Starts from patientConfig so that only the idle limit shrinks; the handshake limit keeps its
    // 30 seconds.
    ServerConfig config = patientConfig();
    config.idleTimeout = std::chrono::seconds(3);
    return config;
}

// TEST_F needs a fixture that can be built without arguments, so this class exists to hand the
// short limit to ParallelGame.
class SilentPeer : public ParallelGame {
protected:
    SilentPeer() : ParallelGame(shortIdleConfig()) {}
};

TEST_F(SilentPeer, ASilentConnectionIsDroppedAfterThePingTimeOut)
{
    RawSocket silent(server.port());
    ASSERT_TRUE(silent.hello());
    silent.send(CM{CM::JoinRoom{"Match"}});
    // From here on it never answers a ping.
    silent.stopAnswering();
    // Waits for both ends of the drop: the socket is closed and the room has let the player go.
    // The event also proves that the join went through, which the test did not wait for. Sixty
    // seconds leave ample room above the idle limit of three.
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return silent.hungUp() && master.events.has("playerLeft:3"); },
                          std::chrono::seconds(60)));
    // The log line shows that the drop had the reason this test is about and not some other one.
    EXPECT_TRUE(serverLogs("no answer to pings"));
    expectGameGoesOn();
}

TEST_F(ParallelGame, AClientThatCannotKeepUpIsDroppedAlone)
{
    // A tiny receive window and no reading: the server's queue for it fills up.
    RawSocket slow(server.port(), 4096);
    ASSERT_TRUE(slow.hello());
    slow.send(CM{CM::JoinRoom{"Match"}});
    slow.stopAnswering();
    // The slow socket has stopped reading and cannot confirm its own join, so the master's player
    // count does. The calls below have to start after that, or they would not be meant for it.
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return master.rooms.currentRoom().playerCount() == 3; }));
    // Eight strings of 500 characters make about 4,000 bytes a call.
    const std::vector<StreamValue> chat(8, StreamValue(std::string(500, 'c')));
    // The calls are made inside the condition, so they go on for as long as the player is still
    // there: four a round, or some 16,000 bytes, which go to the guest as well.
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] {
        for (int i = 0; i < 4; ++i) master.rooms.callOthers(masterObject, "Chat", chat);
        return master.events.has("playerLeft:3");
    }, std::chrono::seconds(60)));
    EXPECT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return slow.hungUp(); }));
    // Tells this drop from one for silence, since the socket does not answer pings either.
    EXPECT_TRUE(serverLogs("not keeping up"));
    expectGameGoesOn();
}

TEST_F(ParallelGame, AFloodNeitherDropsTheFlooderNorDisturbsTheMatch)
{
    RawSocket flooder(server.port());
    ASSERT_TRUE(flooder.hello());
    for (int i = 0; i < 2000; ++i) flooder.send(CM{CM::SetNickName{std::to_string(i)}});
    // Checked before the flooder's answer is awaited, so the match is watched while the server may
    // still be working through the flood.
    expectGameGoesOn();
    flooder.send(CM{CM::LeaveLobby{}});
    // This request travels behind the 2000 others on the same connection, so its answer shows that
    // the flooder is still being served. The long limit allows for the messages ahead of it.
    EXPECT_TRUE(flooder.waitFor(ServerMessage::Op::LobbyLeft, std::chrono::seconds(60)));
    EXPECT_FALSE(flooder.closed);
}

TEST(BadInput, AConnectionThatNeverSaysHelloIsClosed)
{
    ServerConfig config = TestServer::quickConfig();
    config.handshakeTimeout = std::chrono::milliseconds(300);
    TestServer server(config);
    RawSocket mute(server.port());
    // Nothing is sent on this socket, so the 300 ms handshake limit is what has to close it.
    ASSERT_TRUE(mute.waitForClose());
    ASSERT_TRUE(mute.lastError.has_value());
    EXPECT_EQ(mute.lastError->code, ReturnCode::HelloRequired);
}

TEST(BadInput, ConnectionsBeyondTheCapAreRefused)
{
    ServerConfig config = TestServer::quickConfig();
    config.maxConnections = 2;
    TestServer server(config);
    TestClient a("A"), b("B"), c("C");
    ASSERT_TRUE(a.connect(server));
    ASSERT_TRUE(b.connect(server));
    // With a and b holding both places, the third client must fail and hear of it as a loss, while
    // a can still create a room.
    EXPECT_FALSE(c.connect(server));
    EXPECT_NE(c.events.find("lost:"), "");
    EXPECT_TRUE(a.create("Still"));
    b.rooms.disconnect();
    ASSERT_TRUE(pollUntil({&b.rooms}, [&] { return b.events.has("disconnected"); }));
    // The place is free once b's server thread has seen the close, which may come a moment
    // after the thread that accepts takes c's next try.
    EXPECT_TRUE(pollUntil({&c.rooms}, [&] { return c.connect(server); }));
}

// Sends marked text by five routes: a nickname, an object's data, a call's argument, a refused
// write and a broken message. All the marks share one word, so a single search covers them, and
// the number at the end tells which route leaked.
TEST(BadInput, LogLinesNeverCarryWhatPlayersSend)
{
    TestServer server;
    TestClient a("nick-SECRET-1"), b("B");
    ASSERT_TRUE(a.connect(server));
    ASSERT_TRUE(b.connect(server));
    // The third seat is for the raw socket that joins later.
    ASSERT_TRUE(a.create("Room3", RoomOptions{true, true, 3}));
    ASSERT_TRUE(b.join("Room3"));
    ASSERT_TRUE(a.rooms.createObject("Player", Vec3{}, Rotation{}, 0, {std::string("data-SECRET-2")}));
    ASSERT_TRUE(pollUntil({&a.rooms, &b.rooms}, [&] { return b.rooms.networkObjects().size() == 1; }));
    const std::int32_t object = b.rooms.networkObjects()[0].id;
    // The owner's own copy arrives on its own connection, maybe after b's: a call is only
    // accepted on an object the caller has seen created.
    ASSERT_TRUE(pollUntil({&a.rooms, &b.rooms},
                          [&] { return a.events.find("objectCreated:" + std::to_string(object) + ":") != ""; }));
    ASSERT_TRUE(a.rooms.callOthers(object, "RPC_SyncTimer", {std::string("arg-SECRET-3")}));
    RawSocket intruder(server.port());
    ASSERT_TRUE(intruder.hello());
    intruder.send(CM{CM::JoinRoom{"Room3"}});
    ASSERT_TRUE(intruder.waitFor(ServerMessage::Op::JoinedRoom));
    // This write is refused without ending the connection, so the garbage that follows still
    // reaches the server.
    intruder.send(CM{CM::WriteStream{object, {std::string("forged-SECRET-4")}}});
    std::string garbage = "\x92\x0c";
    garbage.append("garbage-SECRET-5");
    intruder.sendBinary(garbage);
    ASSERT_TRUE(intruder.waitForClose());
    // Gives both clients further rounds to take in, and perhaps log, what is still on its way
    // before the logs are read.
    pollRounds({&a.rooms, &b.rooms}, 20);

    std::vector<std::string> lines = server.logLines();
    const auto aLines = a.log.lines(), bLines = b.log.lines();
    lines.insert(lines.end(), aLines.begin(), aLines.end());
    lines.insert(lines.end(), bLines.begin(), bLines.end());
    // Without this an empty log would pass the search below and prove nothing.
    EXPECT_GT(lines.size(), 10u);
    for (const std::string& line : lines) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

}  // namespace
