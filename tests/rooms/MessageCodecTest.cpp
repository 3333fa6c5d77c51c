/*
 * Checks the translation between message structs and MessagePack frames, in both directions of the
 * protocol. A frame is one list whose first item is the operation number and whose other items are
 * the fields. Samples of each message are encoded, decoded and encoded again, and their bytes are
 * also compared with fixed hex strings, so a change on both sides at once still shows. The
 * remaining tests feed decode frames that break a rule or a limit and look at the failure it
 * reports. The sample tables are compared in size with the message variants, so a new message type
 * fails here until it has a row.
 */
#include <gtest/gtest.h>

#include <limits>

#include "protocol/MessageCodec.h"
#include "protocol/MessageWriter.h"
#include "protocol/ProtocolLimits.h"

namespace {

using CM = ClientMessage;
using SM = ServerMessage;

// Takes ints so that values such as 0x90 need no cast at the call, and builds a string with a
// known length, so a zero byte does not end the frame early.
std::string bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list) out.push_back(static_cast<char>(b));
    return out;
}

// A create-object frame written field by field, so that any field can be out of range.
std::string createObject(std::uint64_t group, float x)
{
    // The order of the writes is the wire format: operation, prefab name, position, rotation,
    // group, values. Each array() call announces how many items follow, so a field added here must
    // raise the 6 as well.
    MessageWriter w;
    w.array(6);
    w.uint(static_cast<std::uint64_t>(CM::Op::CreateObject));
    w.text("Player");
    w.array(3);
    for (float v : {x, 0.f, 0.f}) w.float32(v);
    w.array(4);
    for (float v : {0.f, 0.f, 0.f, 1.f}) w.float32(v);
    w.uint(group);
    w.array(0);
    return w.take();
}

// Compares the second encoding with the first instead of comparing fields, so one helper serves
// every message type of both directions. The index check makes sure that the frame came back as
// the same kind of message.
template <class Message>
void expectRoundTrip(const Message& original)
{
    const std::string encoded = MessageCodec::encode(original);
    Message decoded;
    MessageCodec::Failure failure;
    // A fatal failure leaves only this helper; the caller's loop goes on with its next message.
    ASSERT_TRUE(MessageCodec::decode(encoded, decoded, failure)) << Message::opName(original.body) << ": " << failure.reason;
    EXPECT_EQ(decoded.body.index(), original.body.index());
    EXPECT_EQ(MessageCodec::encode(decoded), encoded) << Message::opName(original.body);
}

TEST(MessageCodec, EveryClientMessageSurvivesTheWire)
{
    // The ends of what a value may be: the smallest and largest 32-bit int, the longest text
    // allowed and an empty one.
    const std::vector<StreamValue> values = {std::int32_t{std::numeric_limits<std::int32_t>::min()},
                                             std::int32_t{std::numeric_limits<std::int32_t>::max()}, 3.f, -0.5f,
                                             std::string(ProtocolLimits::kMaxTextValueBytes, 'v'), std::string()};
    // Many fields sit at their limit: 255 players, the longest names and tickets, full lists of
    // stream counts. The count 4000000000 is above the signed 32-bit maximum of 2147483647, so it
    // survives only as an unsigned number.
    const std::vector<CM::Body> all = {
        CM::Hello{1, "1.0", "G4711", "eu"}, CM::SetNickName{"Player 12"}, CM::JoinLobby{}, CM::LeaveLobby{},
        CM::CreateRoom{"Room9999", true, false, 255}, CM::JoinRoom{std::string(ProtocolLimits::kMaxNameBytes, 'n')},
        CM::JoinRandomRoom{}, CM::LeaveRoom{true}, CM::CloseRoom{}, CM::LoadScene{"Multiplayer"},
        CM::CreateObject{"Player", Vector3{1, -2, 3.5f}, Rotation{0, 0, 0.7071f, 0.7071f}, 255, values},
        CM::WriteStream{1000, values}, CM::CallOthers{1, "RPC_SyncTimer", {19.75f}}, CM::MoreRooms{},
        CM::RejoinRoom{"Room1", std::string(ProtocolLimits::kMaxNameBytes, 'f'),
                       std::vector<CM::StreamCount>(ProtocolLimits::kMaxStreamCounts, CM::StreamCount{1000, 4000000000u})},
        CM::RedeemTicket{3, std::string(ProtocolLimits::kMaxTicketBytes, 'f')},
        CM::StreamRead{std::vector<CM::StreamCount>(ProtocolLimits::kMaxStreamCounts, CM::StreamCount{1000, 4000000000u})}};
    // List each alternative once: the check compares only the number of rows with the number of
    // message types.
    ASSERT_EQ(all.size(), std::variant_size_v<CM::Body>);
    for (const CM::Body& body : all) expectRoundTrip(CM{body});
}

TEST(MessageCodec, EveryServerMessageSurvivesTheWire)
{
    std::vector<SM::Seat> players;
    // 255 seats is the largest list of players tried here that must pass; the test of the server's
    // caps shows that 256 is refused.
    for (int i = 1; i <= 255; ++i) players.push_back({i, "Player " + std::to_string(i), i % 2 == 0});
    std::vector<RoomListEntry> rooms(ProtocolLimits::kMaxRoomListEntries, RoomListEntry{"Room1", true, true, 1, 2, false});
    // The redirect address is exactly as long as allowed: 6 characters of scheme, the limit minus
    // 7 of host, and the closing slash.
    const std::vector<SM::Body> all = {
        SM::Welcome{1, "eu"}, SM::Error{ReturnCode::NotOwner, "only the owner writes", false}, SM::LobbyJoined{},
        SM::LobbyLeft{}, SM::RoomList{rooms}, SM::JoinedRoom{"Room1", false, true, 255, 7, 1, "Multiplayer", players, std::string(64, 'a')},
        SM::RequestFailed{SM::Request::JoinRandomRoom, ReturnCode::NoRoomAvailable, "none"},
        SM::PlayerEntered{{3, "C"}}, SM::PlayerLeft{3, 1}, SM::PlayerRenamed{{2, "B2"}}, SM::LeftRoom{}, SM::RoomClosed{},
        SM::SceneChanged{"GameOver"}, SM::ObjectCreated{1000, 2, "Player", Vector3{}, Rotation{}, 0, {std::int32_t{5}}},
        SM::ObjectRemoved{1000}, SM::StreamUpdate{1001, {std::int32_t{1}, std::string("null"), 12.f}},
        SM::RemoteCall{1, 1, "RPC_SyncTimer", {7.f}}, SM::RoomPage{rooms, true, true}, SM::PlayerInactive{2},
        SM::PlayerReturned{{2, "B"}}, SM::StreamPosition{1000, 4000000000u},
        SM::Redirect{SM::Request::JoinRandomRoom, "wss://" + std::string(ProtocolLimits::kMaxUrlBytes - 7, 'h') + "/", "0123abcd"}};
    ASSERT_EQ(all.size(), std::variant_size_v<SM::Body>);
    for (const SM::Body& body : all) expectRoundTrip(SM{body});
}

std::string hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // The loop variable must be unsigned: with a signed char a byte such as 0x95 would be
    // negative, and the shifted value would index before the table. Here it gives 9 and then 5.
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// Body is the whole variant of one direction, so rows with different messages fit in one vector.
template <class Body>
struct WireCase {
    Body body;
    const char* bytes;  // the frame in hex, as deployed clients and servers write it
};

// The exact bytes of every message: the wire format does not change when the code does.
TEST(MessageCodec, EveryMessageKeepsItsBytes)
{
    // Each value takes another wire form: -70000 does not fit 16 bits and becomes d2 fffeee90, 300
    // becomes cd 012c, 2.5 becomes ca 40200000, and the text becomes a4 and its four letters.
    const std::vector<StreamValue> values = {std::int32_t{-70000}, std::int32_t{300}, 2.5f, std::string("null")};
    // To read a row, take the first: 95 opens a list of five, 01 is the operation, 01 the first
    // field, a3 announces three bytes of text, 312e30 is "1.0". Values over 127 and texts over 31
    // bytes need a longer prefix, which the 255 (ccff) and the long room name (d928) cover. Where
    // a row has several literals, the compiler joins them into one.
    const std::vector<WireCase<CM::Body>> client = {
        {CM::Hello{1, "1.0", "G4711", "eu"}, "950101a3312e30a54734373131a26575"},
        {CM::SetNickName{"Player 12"}, "9202a9506c61796572203132"},
        {CM::JoinLobby{}, "9103"},
        {CM::LeaveLobby{}, "9104"},
        {CM::CreateRoom{"Room9999", true, false, 255}, "9505a8526f6f6d39393939c3c2ccff"},
        {CM::JoinRoom{"a room name longer than thirty-one bytes"}, "9206d9286120726f6f6d206e616d65206c6f6e676572207468616e207468697274792d6f6e65206279746573"},
        {CM::JoinRandomRoom{}, "9107"},
        {CM::LeaveRoom{true}, "9208c3"},
        {CM::CloseRoom{}, "9109"},
        {CM::LoadScene{"Multiplayer"}, "920aab4d756c7469706c61796572"},
        {CM::CreateObject{"Player", {1, -2, 3.5f}, Rotation{0, 0, 0.7071f, 0.7071f}, 200, values},
         "960ba6506c6179657293ca3f800000cac0000000ca4060000094ca00000000ca00000000ca3f350481ca3f350481ccc894d2fffeee90cd012cca40200000a46e756c6c"},
        {CM::WriteStream{1000, values}, "930ccd03e894d2fffeee90cd012cca40200000a46e756c6c"},
        {CM::CallOthers{-5, "RPC_SyncTimer", {19.75f}}, "940dfbad5250435f53796e6354696d657291ca419e0000"},
        {CM::MoreRooms{}, "910e"},
        {CM::RejoinRoom{"R1", "ab", {{1000, 5}}}, "940fa25231a2616291" "92cd03e805"},
        {CM::RedeemTicket{2, "ab12"}, "931002a461623132"},
        {CM::StreamRead{{{1000, 5}}}, "9211" "91" "92cd03e805"},
    };
    // Server operations start at 0x65, clear of the client numbers 0x01 to 0x11 above. Rooms in a
    // list are nested lists of six (96), while a single player, as in PlayerEntered, has its
    // number and name placed straight in the message's own list.
    const std::vector<WireCase<SM::Body>> server = {
        {SM::Welcome{1, "eu"}, "936501a26575"},
        {SM::Error{ReturnCode::NotOwner, "only the owner writes", true}, "946610b56f6e6c7920746865206f776e657220777269746573c3"},
        {SM::LobbyJoined{}, "9167"},
        {SM::LobbyLeft{}, "9168"},
        {SM::RoomList{{{"Room1", true, true, 1, 2, false}, {"Room2", false, true, 0, 200, true}}},
         "92699296a5526f6f6d31c3c30102c296a5526f6f6d32c2c300ccc8c3"},
        {SM::JoinedRoom{"Room1", false, true, 255, 7, 1, "Multiplayer", {{1, "A", false}, {7, "B", true}}, "s1"},
         "9a6aa5526f6f6d31c2c3ccff0701ab4d756c7469706c61796572929301a141c29307a142c3a27331"},
        {SM::RequestFailed{SM::Request::JoinRandomRoom, ReturnCode::NoRoomAvailable, "none"}, "946b030ca46e6f6e65"},
        {SM::PlayerEntered{{3, "C"}}, "936c03a143"},
        {SM::PlayerLeft{3, 1}, "936d0301"},
        {SM::PlayerRenamed{{2, "B2"}}, "936e02a24232"},
        {SM::LeftRoom{}, "916f"},
        {SM::RoomClosed{}, "9170"},
        {SM::SceneChanged{"GameOver"}, "9271a847616d654f766572"},
        {SM::ObjectCreated{1000, 2, "Player", {0.5f, 0, -1}, Rotation{}, 3, {std::int32_t{5}}},
         "9872cd03e802a6506c6179657293ca3f000000ca00000000cabf80000094ca00000000ca00000000ca00000000ca3f800000039105"},
        {SM::ObjectRemoved{1000}, "9273cd03e8"},
        {SM::StreamUpdate{1001, values}, "9374cd03e994d2fffeee90cd012cca40200000a46e756c6c"},
        {SM::RemoteCall{1, 1, "RPC_SyncTimer", {7.f}}, "95750101ad5250435f53796e6354696d657291ca40e00000"},
        {SM::RoomPage{{{"Room1", true, true, 1, 2, false}}, true, false}, "94769196a5526f6f6d31c3c30102c2c3c2"},
        {SM::PlayerInactive{3}, "927703"},
        {SM::PlayerReturned{{3, "C"}}, "937803a143"},
        {SM::StreamPosition{1000, 7}, "9379cd03e807"},
        {SM::Redirect{SM::Request::JoinRoom, "ws://h:1/", "t1"}, "947a02a977733a2f2f683a312fa27431"},
    };
    // Both sizes are checked before any bytes are compared, so a missing row stops the test at
    // once.
    ASSERT_EQ(client.size(), std::variant_size_v<CM::Body>);
    ASSERT_EQ(server.size(), std::variant_size_v<SM::Body>);
    for (const auto& c : client) {
        EXPECT_EQ(hex(MessageCodec::encode(CM{c.body})), c.bytes) << CM::opName(c.body);
        // The bytes were just compared with the table, so this also shows that decode reads the
        // recorded frame and not only that encode writes it.
        expectRoundTrip(CM{c.body});
    }
    for (const auto& c : server) {
        EXPECT_EQ(hex(MessageCodec::encode(SM{c.body})), c.bytes) << SM::opName(c.body);
        expectRoundTrip(SM{c.body});
    }
}

// Readers pick values by type, so 20.f must not shrink to the integer 20 on the wire. As a float
// it goes out as ca 41a00000, while the int beside it is the single byte 14.
TEST(MessageCodec, AWholeFloatStaysAFloat)
{
    const std::string encoded = MessageCodec::encode(CM{CM::WriteStream{1000, {20.f, std::int32_t{20}}}});
    CM decoded;
    MessageCodec::Failure failure;
    ASSERT_TRUE(MessageCodec::decode(encoded, decoded, failure));
    const auto& values = std::get<CM::WriteStream>(decoded.body).values;
    // Fatal, because the next lines index both values.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<float>(values[0]));
    EXPECT_TRUE(std::holds_alternative<std::int32_t>(values[1]));
}

// The frame is a std::string and not a C string, since several frames hold zero bytes and one is
// empty.
struct BadFrame {
    const char* what;
    std::string frame;
    ReturnCode expected;
};

TEST(MessageCodec, RefusesEveryFrameOutsideTheRules)
{
    // The limits are decode's to enforce: encode writes this list with one value too many, and the
    // refusal has to come from the reading side.
    const std::string tooManyValues = [] {
        std::vector<StreamValue> v(ProtocolLimits::kMaxValues + 1, StreamValue(std::int32_t{1}));
        return MessageCodec::encode(CM{CM::WriteStream{1000, v}});
    }();
    const std::string longValue =
        MessageCodec::encode(CM{CM::WriteStream{1000, {std::string(ProtocolLimits::kMaxTextValueBytes + 1, 'x')}}});
    // The same frame with fields in range is fine, so each row below fails for its own reason.
    {
        CM decoded;
        MessageCodec::Failure failure;
        EXPECT_TRUE(MessageCodec::decode(createObject(255, 1.f), decoded, failure)) << failure.reason;
    }
    // Announces two floats and writes two, so the frame is well-formed MessagePack and only the
    // size of the position is wrong. A frame that announced three would fail for running out of
    // step instead.
    const std::string shortPosition = [] {
        MessageWriter w;
        w.array(6);
        w.uint(static_cast<std::uint64_t>(CM::Op::CreateObject));
        w.text("Player");
        w.array(2);
        for (int i = 0; i < 2; ++i) w.float32(0.f);
        w.array(4);
        for (float v : {0.f, 0.f, 0.f, 1.f}) w.float32(v);
        w.uint(0);
        w.array(0);
        return w.take();
    }();
    // The unknown operation, 0x63 or 99, is the only row with its own code: its frame is
    // well-formed and just the number has no message. In the 32-bit row the id is 0x80000000, or
    // 2147483648, one more than an int32 holds. The byte 0xff for max players is MessagePack's -1.
    // The declared text claims 0x00100000 bytes, 1048576, and has one, so a length must be checked
    // against what is left of the frame. The group 256 is one above the value accepted before the
    // table.
    const std::vector<BadFrame> cases = {
        {"empty", "", ReturnCode::MalformedMessage},
        {"not a list", bytes({0x05}), ReturnCode::MalformedMessage},
        {"empty list", bytes({0x90}), ReturnCode::MalformedMessage},
        {"operation not a number", bytes({0x91, 0xa1, 'x'}), ReturnCode::MalformedMessage},
        {"unknown operation", bytes({0x91, 0x63}), ReturnCode::UnknownOperation},
        {"missing field", bytes({0x91, 0x06}), ReturnCode::MalformedMessage},
        {"extra field", bytes({0x92, 0x03, 0x00}), ReturnCode::MalformedMessage},
        {"a map", bytes({0x92, 0x06, 0x81, 0xa1, 'k', 0x01}), ReturnCode::MalformedMessage},
        {"nil for a name", bytes({0x92, 0x06, 0xc0}), ReturnCode::MalformedMessage},
        {"binary for a name", bytes({0x92, 0x06, 0xc4, 0x01, 'x'}), ReturnCode::MalformedMessage},
        {"too many values", tooManyValues, ReturnCode::MalformedMessage},
        {"text value too long", longValue, ReturnCode::MalformedMessage},
        {"int beyond 32 bits", bytes({0x93, 0x0c, 0xce, 0x80, 0x00, 0x00, 0x00, 0x90}), ReturnCode::MalformedMessage},
        {"negative max players", bytes({0x95, 0x05, 0xa1, 'R', 0xc3, 0xc3, 0xff}), ReturnCode::MalformedMessage},
        {"group above 255", createObject(256, 0.f), ReturnCode::MalformedMessage},
        {"position of two floats", shortPosition, ReturnCode::MalformedMessage},
        {"infinite position", createObject(0, std::numeric_limits<float>::infinity()), ReturnCode::MalformedMessage},
        {"declared text longer than the frame", bytes({0x92, 0x06, 0xdb, 0x00, 0x10, 0x00, 0x00, 'x'}), ReturnCode::MalformedMessage},
        {"frame over the size cap", std::string(ProtocolLimits::kMaxClientMessageBytes + 1, '\x90'), ReturnCode::MalformedMessage},
    };
    for (const BadFrame& c : cases) {
        // New objects for each row, so a code or reason left by the row before cannot satisfy the
        // checks.
        CM decoded;
        MessageCodec::Failure failure;
        EXPECT_FALSE(MessageCodec::decode(c.frame, decoded, failure)) << c.what;
        EXPECT_EQ(failure.code, c.expected) << c.what;
        // A refusal must also say why, whatever its code.
        EXPECT_FALSE(failure.reason.empty()) << c.what;
    }
}

TEST(MessageCodec, ServerFramesHaveTheirOwnCaps)
{
    std::vector<SM::Seat> players;
    for (int i = 1; i <= 256; ++i) players.push_back({i, "P", false});
    // One entry more than the list that passes the round trip.
    std::vector<RoomListEntry> rooms(ProtocolLimits::kMaxRoomListEntries + 1, RoomListEntry{"R", true, true, 1, 2, false});
    // Three frames that encode writes without complaint and decode must refuse: 256 seats, a room
    // list one entry too long, and a failed request whose request number, 9, is cast into the
    // enum.
    for (const std::string& frame : {MessageCodec::encode(SM{SM::JoinedRoom{"R", true, true, 255, 1, 1, "", players, ""}}),
                                     MessageCodec::encode(SM{SM::RoomList{rooms}}),
                                     MessageCodec::encode(SM{SM::RequestFailed{static_cast<SM::Request>(9), ReturnCode::Ok, ""}})}) {
        SM decoded;
        MessageCodec::Failure failure;
        EXPECT_FALSE(MessageCodec::decode(frame, decoded, failure));
    }
    // A client frame is not a server frame.
    SM decoded;
    MessageCodec::Failure failure;
    EXPECT_FALSE(MessageCodec::decode(MessageCodec::encode(CM{CM::JoinLobby{}}), decoded, failure));
    // JoinLobby is operation 3, and server numbers start at 101, so the frame fails at its
    // operation and not as malformed. The separate ranges keep a frame sent the wrong way from
    // being read as some other message.
    EXPECT_EQ(failure.code, ReturnCode::UnknownOperation);
}

}  // namespace
