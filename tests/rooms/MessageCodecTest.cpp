#include <gtest/gtest.h>

#include <limits>

#include "platform/rooms/protocol/MessageCodec.h"
#include "platform/rooms/protocol/MessageWriter.h"
#include "platform/rooms/protocol/ProtocolLimits.h"

namespace {

using CM = ClientMessage;
using SM = ServerMessage;

std::string bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list) out.push_back(static_cast<char>(b));
    return out;
}

// A create-object frame written field by field, so that any field can be out of range.
std::string createObject(std::uint64_t group, float x)
{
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

template <class Message>
void expectRoundTrip(const Message& original)
{
    const std::string encoded = MessageCodec::encode(original);
    Message decoded;
    MessageCodec::Failure failure;
    ASSERT_TRUE(MessageCodec::decode(encoded, decoded, failure)) << Message::opName(original.body) << ": " << failure.reason;
    EXPECT_EQ(decoded.body.index(), original.body.index());
    EXPECT_EQ(MessageCodec::encode(decoded), encoded) << Message::opName(original.body);
}

TEST(MessageCodec, EveryClientMessageSurvivesTheWire)
{
    const std::vector<StreamValue> values = {std::int32_t{std::numeric_limits<std::int32_t>::min()},
                                             std::int32_t{std::numeric_limits<std::int32_t>::max()}, 3.f, -0.5f,
                                             std::string(ProtocolLimits::kMaxTextValueBytes, 'v'), std::string()};
    const std::vector<CM::Body> all = {
        CM::Hello{1, "1.0", "G4711", "eu"}, CM::SetNickName{"Player 12"}, CM::JoinLobby{}, CM::LeaveLobby{},
        CM::CreateRoom{"Room9999", true, false, 255}, CM::JoinRoom{std::string(ProtocolLimits::kMaxNameBytes, 'n')},
        CM::JoinRandomRoom{}, CM::LeaveRoom{true}, CM::CloseRoom{}, CM::LoadScene{"Multiplayer"},
        CM::CreateObject{"Player", Vec3{1, -2, 3.5f}, Rotation{0, 0, 0.7071f, 0.7071f}, 255, values},
        CM::WriteStream{1000, values}, CM::CallOthers{1, "RPC_SyncTimer", {19.75f}}};
    ASSERT_EQ(all.size(), std::variant_size_v<CM::Body>);
    for (const CM::Body& body : all) expectRoundTrip(CM{body});
}

TEST(MessageCodec, EveryServerMessageSurvivesTheWire)
{
    std::vector<SM::Member> players;
    for (int i = 1; i <= 255; ++i) players.push_back({i, "Player " + std::to_string(i)});
    std::vector<RoomListEntry> rooms(ProtocolLimits::kMaxRoomListEntries, RoomListEntry{"Room1", true, true, 1, 2, false});
    const std::vector<SM::Body> all = {
        SM::Welcome{1, "eu"}, SM::Error{ReturnCode::NotOwner, "only the owner writes", false}, SM::LobbyJoined{},
        SM::LobbyLeft{}, SM::RoomList{rooms}, SM::JoinedRoom{"Room1", false, true, 255, 7, 1, "Multiplayer", players},
        SM::RequestFailed{SM::Request::JoinRandomRoom, ReturnCode::NoRoomAvailable, "none"},
        SM::PlayerEntered{{3, "C"}}, SM::PlayerLeft{3, 1}, SM::PlayerRenamed{{2, "B2"}}, SM::LeftRoom{}, SM::RoomClosed{},
        SM::SceneChanged{"GameOver"}, SM::ObjectCreated{1000, 2, "Player", Vec3{}, Rotation{}, 0, {std::int32_t{5}}},
        SM::ObjectRemoved{1000}, SM::StreamUpdate{1001, {std::int32_t{1}, std::string("null"), 12.f}},
        SM::RemoteCall{1, 1, "RPC_SyncTimer", {7.f}}};
    ASSERT_EQ(all.size(), std::variant_size_v<SM::Body>);
    for (const SM::Body& body : all) expectRoundTrip(SM{body});
}

TEST(MessageCodec, AWholeFloatStaysAFloat)
{
    const std::string encoded = MessageCodec::encode(CM{CM::WriteStream{1000, {20.f, std::int32_t{20}}}});
    CM decoded;
    MessageCodec::Failure failure;
    ASSERT_TRUE(MessageCodec::decode(encoded, decoded, failure));
    const auto& values = std::get<CM::WriteStream>(decoded.body).values;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<float>(values[0]));
    EXPECT_TRUE(std::holds_alternative<std::int32_t>(values[1]));
}

struct BadFrame {
    const char* what;
    std::string frame;
    ReturnCode expected;
};

TEST(MessageCodec, RefusesEveryFrameOutsideTheRules)
{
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
        {"infinite position", createObject(0, std::numeric_limits<float>::infinity()), ReturnCode::MalformedMessage},
        {"declared text longer than the frame", bytes({0x92, 0x06, 0xdb, 0x00, 0x10, 0x00, 0x00, 'x'}), ReturnCode::MalformedMessage},
        {"frame over the size cap", std::string(ProtocolLimits::kMaxClientMessageBytes + 1, '\x90'), ReturnCode::MalformedMessage},
    };
    for (const BadFrame& c : cases) {
        CM decoded;
        MessageCodec::Failure failure;
        EXPECT_FALSE(MessageCodec::decode(c.frame, decoded, failure)) << c.what;
        EXPECT_EQ(failure.code, c.expected) << c.what;
        EXPECT_FALSE(failure.reason.empty()) << c.what;
    }
}

TEST(MessageCodec, ServerFramesHaveTheirOwnCaps)
{
    std::vector<SM::Member> players;
    for (int i = 1; i <= 256; ++i) players.push_back({i, "P"});
    std::vector<RoomListEntry> rooms(ProtocolLimits::kMaxRoomListEntries + 1, RoomListEntry{"R", true, true, 1, 2, false});
    for (const std::string& frame : {MessageCodec::encode(SM{SM::JoinedRoom{"R", true, true, 255, 1, 1, "", players}}),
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
    EXPECT_EQ(failure.code, ReturnCode::UnknownOperation);
}

}  // namespace
