/*
 * Turns client and server messages into MessagePack frames and back. A frame is one list: the
 * operation number first, then the fields by position without names, so the packing and decoding
 * branches of an operation must agree on count, order and type. Encoding visits the body variant
 * and writes the matching branch. Decoding unpacks the frame under size limits into a zone owned
 * by the thread, switches on the operation, and fills a local message that reaches the caller's
 * object only once its fields have passed. Bad input gives false plus a code and reason. The
 * packing code applies no limits itself; valuesFit lets a sender test a value list beforehand.
 */
#include "platform/rooms/protocol/MessageCodec.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <msgpack.hpp>
#include <type_traits>

#include "platform/rooms/protocol/MessageWriter.h"
#include "platform/rooms/protocol/ProtocolLimits.h"
#include "platform/rooms/protocol/TextRules.h"

namespace {

using ProtocolLimits::kMaxMessageText;
using ProtocolLimits::kMaxNameBytes;
using ProtocolLimits::kMaxTextValueBytes;
using ProtocolLimits::kMaxValues;

// ---- encoding ----

using Writer = MessageWriter;

// The kind of a value is not written as a separate field: readValues picks the alternative from
// the MessagePack type, so a whole-number float such as 1.0 must still go out through float32 or
// it would come back as an integer. The final branch uses std::get, which throws if the value
// holds neither an integer, a float nor a text. The list length is not capped here, and readValues
// refuses a list above kMaxValues.
void packValues(Writer& w, const std::vector<StreamValue>& values)
{
    w.array(static_cast<std::uint32_t>(values.size()));
    for (const StreamValue& v : values) {
        if (const auto* i = std::get_if<std::int32_t>(&v))
            w.int32(*i);
        else if (const auto* f = std::get_if<float>(&v))
            w.float32(*f);
        else
            w.text(std::get<std::string>(v));
    }
}

// A position is a nested list of three, so it counts as one field in the message that holds it.
// The order x, y, z is the only thing that tells readPosition which number is which.
void packPosition(Writer& w, const Vec3& v)
{
    w.array(3);
    w.float32(v.x);
    w.float32(v.y);
    w.float32(v.z);
}

void packRotation(Writer& w, const Rotation& r)
{
    w.array(4);
    w.float32(r.x);
    w.float32(r.y);
    w.float32(r.z);
    w.float32(r.w);
}

// Used where players form a list, as in JoinedRoom. Messages about a single player write the same
// two values straight into the outer list instead, so the two shapes are not interchangeable.
void packMember(Writer& w, const ServerMessage::Member& m)
{
    w.array(2);
    w.int32(m.actor);
    w.text(m.nickName);
}

// Starts a message. The fields argument leaves out the operation number, and the list is declared
// one longer to hold it: Hello passes 4 and declares 5 elements. The count is promised before the
// fields are written, so a branch that then writes more or fewer of them produces a frame that no
// longer parses as one message. fieldCount adds the same one when reading.
void header(Writer& p, std::uint32_t fields, std::uint8_t op)
{
    p.array(fields + 1);
    p.uint(op);
}

// A scoped enum does not convert to an integer by itself, so the cast is spelled once here for
// both Op enums.
template <class Op>
std::uint8_t opNumber(Op op)
{
    return static_cast<std::uint8_t>(op);
}

void packBody(Writer& p, const ClientMessage::Body& body)
{
    using M = ClientMessage;
    using Op = M::Op;
    // The branch is chosen at compile time from the alternative's type. The chain has no final
    // else, so an alternative added to Body without a branch still compiles and writes nothing,
    // which decode then rejects as an empty message. A new message needs a branch here and a case
    // in decodeClient.
    std::visit(
        [&p](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, M::Hello>) {
                header(p, 4, opNumber(Op::Hello));
                p.uint(m.protocolVersion);
                p.text(m.gameVersion);
                p.text(m.nickName);
                p.text(m.region);
            } else if constexpr (std::is_same_v<T, M::SetNickName>) {
                header(p, 1, opNumber(Op::SetNickName));
                p.text(m.nickName);
            } else if constexpr (std::is_same_v<T, M::JoinLobby>) {
                header(p, 0, opNumber(Op::JoinLobby));
            } else if constexpr (std::is_same_v<T, M::LeaveLobby>) {
                header(p, 0, opNumber(Op::LeaveLobby));
            } else if constexpr (std::is_same_v<T, M::CreateRoom>) {
                header(p, 4, opNumber(Op::CreateRoom));
                p.text(m.name);
                p.boolean(m.visible);
                p.boolean(m.open);
                p.uint(m.maxPlayers);
            } else if constexpr (std::is_same_v<T, M::JoinRoom>) {
                header(p, 1, opNumber(Op::JoinRoom));
                p.text(m.name);
            } else if constexpr (std::is_same_v<T, M::JoinRandomRoom>) {
                header(p, 0, opNumber(Op::JoinRandomRoom));
            } else if constexpr (std::is_same_v<T, M::LeaveRoom>) {
                header(p, 1, opNumber(Op::LeaveRoom));
                p.boolean(m.becomeInactive);
            } else if constexpr (std::is_same_v<T, M::CloseRoom>) {
                header(p, 0, opNumber(Op::CloseRoom));
            } else if constexpr (std::is_same_v<T, M::LoadScene>) {
                header(p, 1, opNumber(Op::LoadScene));
                p.text(m.sceneName);
            } else if constexpr (std::is_same_v<T, M::CreateObject>) {
                // Five fields although more numbers follow: position, rotation and data are nested
                // lists that count once each, next to the template name and the group. The group
                // goes out unchecked, while decodeClient accepts only 0 to 255.
                header(p, 5, opNumber(Op::CreateObject));
                p.text(m.templateName);
                packPosition(p, m.position);
                packRotation(p, m.rotation);
                p.uint(m.group);
                packValues(p, m.data);
            } else if constexpr (std::is_same_v<T, M::WriteStream>) {
                header(p, 2, opNumber(Op::WriteStream));
                p.int32(m.objectId);
                packValues(p, m.values);
            } else if constexpr (std::is_same_v<T, M::CallOthers>) {
                header(p, 3, opNumber(Op::CallOthers));
                p.int32(m.viewId);
                p.text(m.method);
                packValues(p, m.args);
            }
        },
        body);
}

void packBody(Writer& p, const ServerMessage::Body& body)
{
    using M = ServerMessage;
    using Op = M::Op;
    // Works like the client overload, with decodeServer as its counterpart. The two Op enums are
    // separate types, so the alias above decides which numbers are sent: Welcome, for example,
    // starts its frame with 101.
    std::visit(
        [&p](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, M::Welcome>) {
                header(p, 2, opNumber(Op::Welcome));
                p.uint(m.protocolVersion);
                p.text(m.region);
            } else if constexpr (std::is_same_v<T, M::Error>) {
                header(p, 3, opNumber(Op::Error));
                p.int32(static_cast<std::int32_t>(m.code));
                p.text(m.message);
                p.boolean(m.fatal);
            } else if constexpr (std::is_same_v<T, M::LobbyJoined>) {
                header(p, 0, opNumber(Op::LobbyJoined));
            } else if constexpr (std::is_same_v<T, M::LobbyLeft>) {
                header(p, 0, opNumber(Op::LobbyLeft));
            } else if constexpr (std::is_same_v<T, M::RoomList>) {
                header(p, 1, opNumber(Op::RoomList));
                p.array(static_cast<std::uint32_t>(m.rooms.size()));
                for (const RoomListEntry& r : m.rooms) {
                    // Each room is a nested list of six, and decodeServer insists on exactly that
                    // size. The counts are cast to unsigned, so they must not be negative: -1
                    // would be sent as 4294967295, which the reader refuses as out of range, and
                    // one bad entry makes it refuse the whole list.
                    p.array(6);
                    p.text(r.name);
                    p.boolean(r.open);
                    p.boolean(r.visible);
                    p.uint(static_cast<std::uint32_t>(r.playerCount));
                    p.uint(static_cast<std::uint32_t>(r.maxPlayers));
                    p.boolean(r.removed);
                }
            } else if constexpr (std::is_same_v<T, M::JoinedRoom>) {
                // Eight fields, the last being the player list, which counts once however many
                // members it holds. Members are written in vector order and read back in the same
                // order, so the join order survives the trip.
                header(p, 8, opNumber(Op::JoinedRoom));
                p.text(m.name);
                p.boolean(m.open);
                p.boolean(m.visible);
                p.uint(m.maxPlayers);
                p.int32(m.localActor);
                p.int32(m.masterActor);
                p.text(m.scene);
                p.array(static_cast<std::uint32_t>(m.players.size()));
                for (const M::Member& member : m.players) packMember(p, member);
            } else if constexpr (std::is_same_v<T, M::RequestFailed>) {
                header(p, 3, opNumber(Op::RequestFailed));
                p.uint(static_cast<std::uint8_t>(m.request));
                p.int32(static_cast<std::int32_t>(m.code));
                p.text(m.message);
            } else if constexpr (std::is_same_v<T, M::PlayerEntered>) {
                header(p, 2, opNumber(Op::PlayerEntered));
                p.int32(m.player.actor);
                p.text(m.player.nickName);
            } else if constexpr (std::is_same_v<T, M::PlayerLeft>) {
                header(p, 2, opNumber(Op::PlayerLeft));
                p.int32(m.actor);
                p.int32(m.masterActor);
            } else if constexpr (std::is_same_v<T, M::PlayerRenamed>) {
                header(p, 2, opNumber(Op::PlayerRenamed));
                p.int32(m.player.actor);
                p.text(m.player.nickName);
            } else if constexpr (std::is_same_v<T, M::LeftRoom>) {
                header(p, 0, opNumber(Op::LeftRoom));
            } else if constexpr (std::is_same_v<T, M::RoomClosed>) {
                header(p, 0, opNumber(Op::RoomClosed));
            } else if constexpr (std::is_same_v<T, M::SceneChanged>) {
                header(p, 1, opNumber(Op::SceneChanged));
                p.text(m.sceneName);
            } else if constexpr (std::is_same_v<T, M::ObjectCreated>) {
                // The object's id and owner come first, then the same five fields in the same
                // order as CreateObject, which makes seven.
                header(p, 7, opNumber(Op::ObjectCreated));
                p.int32(m.objectId);
                p.int32(m.ownerActor);
                p.text(m.templateName);
                packPosition(p, m.position);
                packRotation(p, m.rotation);
                p.uint(m.group);
                packValues(p, m.data);
            } else if constexpr (std::is_same_v<T, M::ObjectRemoved>) {
                header(p, 1, opNumber(Op::ObjectRemoved));
                p.int32(m.objectId);
            } else if constexpr (std::is_same_v<T, M::StreamUpdate>) {
                header(p, 2, opNumber(Op::StreamUpdate));
                p.int32(m.objectId);
                packValues(p, m.values);
            } else if constexpr (std::is_same_v<T, M::RemoteCall>) {
                header(p, 4, opNumber(Op::RemoteCall));
                p.int32(m.viewId);
                p.int32(m.senderActor);
                p.text(m.method);
                packValues(p, m.args);
            }
        },
        body);
}

// One template serves both directions: the type of message.body selects the packBody overload. The
// bytes are taken from the writer last, once the body is complete.
template <class Message>
std::string encodeMessage(const Message& message)
{
    Writer writer;
    packBody(writer, message.body);
    return writer.take();
}

// ---- decoding ----

// Every field reader returns false and names the problem in failure when the field is wrong.
bool fail(MessageCodec::Failure& failure, const char* reason)
{
    failure.code = ReturnCode::MalformedMessage;
    failure.reason = reason;
    return false;
}

// The cap counts bytes, not characters, so a name with accented letters reaches it sooner than its
// length on screen suggests. The length is tested before the UTF-8 scan, which keeps that scan
// short. The unpacked text has a size and no promised terminator, hence the string_view. It lives
// in the decoding zone, so assign must copy it: a kept view would dangle once the zone is cleared
// for the next frame.
bool readString(const msgpack::object& o, std::size_t maxBytes, std::string& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::STR) return fail(f, "expected a text");
    if (o.via.str.size > maxBytes) return fail(f, "text too long");
    std::string_view s(o.via.str.ptr, o.via.str.size);
    if (!TextRules::isValidUtf8(s)) return fail(f, "text is not UTF-8");
    out.assign(s);
    return true;
}

bool readBool(const msgpack::object& o, bool& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::BOOLEAN) return fail(f, "expected a bool");
    out = o.via.boolean;
    return true;
}

// msgpack reports zero and positive numbers as unsigned and only negative ones as signed, so both
// types have to be handled. The range is tested at 64 bits before narrowing: 2147483647 passes,
// while 2147483648 is refused instead of wrapping to a negative number.
bool readInt32(const msgpack::object& o, std::int32_t& out, MessageCodec::Failure& f)
{
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return fail(f, "integer out of range");
        out = static_cast<std::int32_t>(o.via.u64);
        return true;
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER) {
        if (o.via.i64 < std::numeric_limits<std::int32_t>::min()) return fail(f, "integer out of range");
        out = static_cast<std::int32_t>(o.via.i64);
        return true;
    }
    return fail(f, "expected an integer");
}

// Negative numbers fail on their type, before the range test. maxValue is inclusive: with 255, as
// used for groups, 255 passes and 256 is refused.
bool readUInt(const msgpack::object& o, std::uint32_t maxValue, std::uint32_t& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::POSITIVE_INTEGER) return fail(f, "expected an unsigned integer");
    if (o.via.u64 > maxValue) return fail(f, "integer out of range");
    out = static_cast<std::uint32_t>(o.via.u64);
    return true;
}

// Only the 32-bit wire type is accepted; a 64-bit float is refused even when its value would fit.
// msgpack keeps both widths in f64, so the cast back to float loses nothing here. NaN and the
// infinities are stopped at this point, so they never reach a position, a rotation or a value
// list.
bool readFloat(const msgpack::object& o, float& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::FLOAT32) return fail(f, "expected a 32-bit float");
    const auto v = static_cast<float>(o.via.f64);
    if (!std::isfinite(v)) return fail(f, "float is not finite");
    out = v;
    return true;
}

// The list may be empty. On failure out can be left partly filled, which does no harm because the
// decoders pass a field of a local message that they then drop.
bool readValues(const msgpack::object& o, std::vector<StreamValue>& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::ARRAY) return fail(f, "expected a list of values");
    if (o.via.array.size > kMaxValues) return fail(f, "too many values");
    out.clear();
    out.reserve(o.via.array.size);
    for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
        const msgpack::object& v = o.via.array.ptr[i];
        if (v.type == msgpack::type::STR) {
            std::string s;
            if (!readString(v, kMaxTextValueBytes, s, f)) return false;
            out.emplace_back(std::move(s));
        } else if (v.type == msgpack::type::FLOAT32) {
            float x = 0;
            if (!readFloat(v, x, f)) return false;
            out.emplace_back(x);
        } else {
            std::int32_t x = 0;
            // Whatever is neither text nor a 32-bit float lands here, including bools, nil and
            // nested lists. The reason from readInt32 is replaced by one that names the permitted
            // kinds, so 3000000000 in a value list is reported this way and not as out of range.
            // Text and float errors keep their own reasons.
            if (!readInt32(v, x, f)) return fail(f, "a value must be an int32, a float32 or a text");
            out.emplace_back(x);
        }
    }
    return true;
}

bool readPosition(const msgpack::object& o, Vec3& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::ARRAY || o.via.array.size != 3) return fail(f, "expected a position of 3 floats");
    const msgpack::object* a = o.via.array.ptr;
    return readFloat(a[0], out.x, f) && readFloat(a[1], out.y, f) && readFloat(a[2], out.z, f);
}

// The order is x, y, z, w, as packRotation writes it. Each component only has to be finite; the
// length of the rotation is not tested, so four zeros pass.
bool readRotation(const msgpack::object& o, Rotation& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::ARRAY || o.via.array.size != 4) return fail(f, "expected a rotation of 4 floats");
    const msgpack::object* a = o.via.array.ptr;
    return readFloat(a[0], out.x, f) && readFloat(a[1], out.y, f) && readFloat(a[2], out.z, f) &&
           readFloat(a[3], out.w, f);
}

bool readMember(const msgpack::object& o, ServerMessage::Member& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::ARRAY || o.via.array.size != 2) return fail(f, "expected a player entry");
    return readInt32(o.via.array.ptr[0], out.actor, f) && readString(o.via.array.ptr[1], kMaxNameBytes, out.nickName, f);
}

// Unpacks the whole frame into root; limits keep every allocation in proportion to the frame.
bool unpackFrame(std::string_view bytes, msgpack::zone& zone, msgpack::object& root, std::size_t maxBytes,
                 MessageCodec::Failure& f)
{
    if (bytes.empty()) return fail(f, "empty message");
    // The frame size is tested before any parsing, so an oversized message costs no unpacking
    // work. The cap comes from the caller because the two directions have different ones.
    if (bytes.size() > maxBytes) return fail(f, "message too large");
    // A list header can claim billions of elements in five bytes; these limits refuse such a claim
    // before memory is reserved for it. Depth 3 fits the deepest message, a RoomList: the message,
    // its list of rooms, and one room entry. The text limit applies before the field readers run,
    // so a field cap above kMaxTextValueBytes would have no effect. Raising a list cap above 256
    // needs the array limit raised too.
    const msgpack::unpack_limit limits(/*array*/ 256, /*map*/ 0, /*str*/ kMaxTextValueBytes, /*bin*/ 0, /*ext*/ 0,
                                       /*depth*/ 3);
    try {
        std::size_t offset = 0;
        root = msgpack::unpack(zone, bytes.data(), bytes.size(), offset, nullptr, nullptr, limits);
        // unpack stops after the first complete value and reports where it ended. Requiring that
        // to be the end of the input means one call handles exactly one message, and two frames
        // joined together are refused.
        if (offset != bytes.size()) return fail(f, "bytes after the message");
    } catch (const msgpack::insufficient_bytes&) {
        return fail(f, "message cut short");
    } catch (const msgpack::size_overflow&) {
        return fail(f, "a list, text or nesting is over its cap");
    } catch (const std::exception&) {
        return fail(f, "not MessagePack");
    }
    // A lone number or text is valid MessagePack but not a message. This test and the next one are
    // what allow the decoders to read element 0 as an unsigned number without looking at its type
    // again.
    if (root.type != msgpack::type::ARRAY || root.via.array.size == 0)
        return fail(f, "a message is a list starting with its operation");
    if (root.via.array.ptr[0].type != msgpack::type::POSITIVE_INTEGER) return fail(f, "operation is not a number");
    return true;
}

// The count must match exactly, so extra fields are refused as well as missing ones, and a peer
// that expects the old count rejects a message that has gained a field. In the decoders this runs
// first in each condition: the || chain stops on failure, so no later element is read past the end
// of the list.
bool fieldCount(const msgpack::object& root, std::uint32_t fields, MessageCodec::Failure& f)
{
    if (root.via.array.size != fields + 1) return fail(f, "wrong number of fields");
    return true;
}

// Sets its own code so that a caller can tell a well-formed frame with an unfamiliar operation
// from a malformed one. The operation is looked up before the fields are counted, so this result
// wins even when the number of fields is odd.
bool unknownOp(MessageCodec::Failure& f)
{
    f.code = ReturnCode::UnknownOperation;
    f.reason = "unknown operation";
    return false;
}

// Expects a root that unpackFrame has accepted. Each case fills a local message and assigns
// out.body only at its end, so after a failure the caller's message still holds what it held
// before.
bool decodeClient(const msgpack::object& root, ClientMessage& out, MessageCodec::Failure& f)
{
    using M = ClientMessage;
    const msgpack::object* a = root.via.array.ptr;
    const std::uint64_t op = a[0].via.u64;
    switch (op) {
    case static_cast<std::uint64_t>(M::Op::Hello): {
        M::Hello m{};
        if (!fieldCount(root, 4, f) || !readUInt(a[1], std::numeric_limits<std::uint32_t>::max(), m.protocolVersion, f) ||
            !readString(a[2], kMaxNameBytes, m.gameVersion, f) || !readString(a[3], kMaxNameBytes, m.nickName, f) ||
            !readString(a[4], kMaxNameBytes, m.region, f))
            return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::SetNickName): {
        M::SetNickName m{};
        if (!fieldCount(root, 1, f) || !readString(a[1], kMaxNameBytes, m.nickName, f)) return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::JoinLobby):
        if (!fieldCount(root, 0, f)) return false;
        out.body = M::JoinLobby{};
        return true;
    case static_cast<std::uint64_t>(M::Op::LeaveLobby):
        if (!fieldCount(root, 0, f)) return false;
        out.body = M::LeaveLobby{};
        return true;
    case static_cast<std::uint64_t>(M::Op::CreateRoom): {
        M::CreateRoom m{};
        // maxPlayers may be any 32-bit value here, unlike in JoinedRoom, where it is held to
        // kMaxPlayersPerRoom. Whoever handles the request receives the number as it was sent.
        if (!fieldCount(root, 4, f) || !readString(a[1], kMaxNameBytes, m.name, f) || !readBool(a[2], m.visible, f) ||
            !readBool(a[3], m.open, f) || !readUInt(a[4], std::numeric_limits<std::uint32_t>::max(), m.maxPlayers, f))
            return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::JoinRoom): {
        M::JoinRoom m{};
        if (!fieldCount(root, 1, f) || !readString(a[1], kMaxNameBytes, m.name, f)) return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::JoinRandomRoom):
        if (!fieldCount(root, 0, f)) return false;
        out.body = M::JoinRandomRoom{};
        return true;
    case static_cast<std::uint64_t>(M::Op::LeaveRoom): {
        M::LeaveRoom m{};
        if (!fieldCount(root, 1, f) || !readBool(a[1], m.becomeInactive, f)) return false;
        out.body = m;
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::CloseRoom):
        if (!fieldCount(root, 0, f)) return false;
        out.body = M::CloseRoom{};
        return true;
    case static_cast<std::uint64_t>(M::Op::LoadScene): {
        M::LoadScene m{};
        if (!fieldCount(root, 1, f) || !readString(a[1], kMaxNameBytes, m.sceneName, f)) return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::CreateObject): {
        M::CreateObject m{};
        if (!fieldCount(root, 5, f) || !readString(a[1], kMaxNameBytes, m.templateName, f) ||
            !readPosition(a[2], m.position, f) || !readRotation(a[3], m.rotation, f) || !readUInt(a[4], 255, m.group, f) ||
            !readValues(a[5], m.data, f))
            return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::WriteStream): {
        M::WriteStream m{};
        if (!fieldCount(root, 2, f) || !readInt32(a[1], m.objectId, f) || !readValues(a[2], m.values, f)) return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::CallOthers): {
        M::CallOthers m{};
        if (!fieldCount(root, 3, f) || !readInt32(a[1], m.viewId, f) || !readString(a[2], kMaxNameBytes, m.method, f) ||
            !readValues(a[3], m.args, f))
            return false;
        out.body = std::move(m);
        return true;
    }
    default:
        return unknownOp(f);
    }
}

bool decodeServer(const msgpack::object& root, ServerMessage& out, MessageCodec::Failure& f)
{
    using M = ServerMessage;
    const msgpack::object* a = root.via.array.ptr;
    // The operation stays 64 bits wide for the switch. Narrowed to the enum's 8 bits, 357 would
    // become 101 and pass for a Welcome; as it is, 357 falls through to the unknown operation.
    const std::uint64_t op = a[0].via.u64;
    switch (op) {
    case static_cast<std::uint64_t>(M::Op::Welcome): {
        M::Welcome m{};
        if (!fieldCount(root, 2, f) || !readUInt(a[1], std::numeric_limits<std::uint32_t>::max(), m.protocolVersion, f) ||
            !readString(a[2], kMaxNameBytes, m.region, f))
            return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::Error): {
        M::Error m{};
        std::int32_t code = 0;
        if (!fieldCount(root, 3, f) || !readInt32(a[1], code, f) || !readString(a[2], kMaxMessageText, m.message, f) ||
            !readBool(a[3], m.fatal, f))
            return false;
        // The code may be any int32 and is not compared with the known ReturnCode values, so code
        // that switches on it has to cope with one it does not list.
        m.code = static_cast<ReturnCode>(code);
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::LobbyJoined):
        if (!fieldCount(root, 0, f)) return false;
        out.body = M::LobbyJoined{};
        return true;
    case static_cast<std::uint64_t>(M::Op::LobbyLeft):
        if (!fieldCount(root, 0, f)) return false;
        out.body = M::LobbyLeft{};
        return true;
    case static_cast<std::uint64_t>(M::Op::RoomList): {
        M::RoomList m{};
        // The count is tested on its own here because a[1] is used directly below, outside a chain
        // that would stop first.
        if (!fieldCount(root, 1, f)) return false;
        const msgpack::object& list = a[1];
        if (list.type != msgpack::type::ARRAY) return fail(f, "expected a list of rooms");
        if (list.via.array.size > ProtocolLimits::kMaxRoomListEntries) return fail(f, "too many rooms in one list");
        m.rooms.reserve(list.via.array.size);
        for (std::uint32_t i = 0; i < list.via.array.size; ++i) {
            const msgpack::object& e = list.via.array.ptr[i];
            if (e.type != msgpack::type::ARRAY || e.via.array.size != 6) return fail(f, "expected a room entry");
            const msgpack::object* r = e.via.array.ptr;
            RoomListEntry entry;
            std::uint32_t count = 0, maxPlayers = 0;
            // One bad entry rejects the whole list, including the rooms already read, since m is
            // dropped and out is left alone. Both counts are held to kMaxPlayersPerRoom before
            // they are cast to int.
            if (!readString(r[0], kMaxNameBytes, entry.name, f) || !readBool(r[1], entry.open, f) ||
                !readBool(r[2], entry.visible, f) || !readUInt(r[3], ProtocolLimits::kMaxPlayersPerRoom, count, f) ||
                !readUInt(r[4], ProtocolLimits::kMaxPlayersPerRoom, maxPlayers, f) || !readBool(r[5], entry.removed, f))
                return false;
            entry.playerCount = static_cast<int>(count);
            entry.maxPlayers = static_cast<int>(maxPlayers);
            m.rooms.push_back(std::move(entry));
        }
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::JoinedRoom): {
        M::JoinedRoom m{};
        if (!fieldCount(root, 8, f) || !readString(a[1], kMaxNameBytes, m.name, f) || !readBool(a[2], m.open, f) ||
            !readBool(a[3], m.visible, f) ||
            !readUInt(a[4], ProtocolLimits::kMaxPlayersPerRoom, m.maxPlayers, f) || !readInt32(a[5], m.localActor, f) ||
            !readInt32(a[6], m.masterActor, f) || !readString(a[7], kMaxNameBytes, m.scene, f))
            return false;
        const msgpack::object& list = a[8];
        if (list.type != msgpack::type::ARRAY) return fail(f, "expected a list of players");
        if (list.via.array.size > ProtocolLimits::kMaxPlayersPerRoom) return fail(f, "too many players");
        // The size was capped just above, so this allocation is bounded. The entries are then read
        // in place, which keeps them in the order they were sent.
        m.players.resize(list.via.array.size);
        for (std::uint32_t i = 0; i < list.via.array.size; ++i)
            if (!readMember(list.via.array.ptr[i], m.players[i], f)) return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::RequestFailed): {
        M::RequestFailed m{};
        std::uint32_t request = 0;
        std::int32_t code = 0;
        if (!fieldCount(root, 3, f) || !readUInt(a[1], 255, request, f) || !readInt32(a[2], code, f) ||
            !readString(a[3], kMaxMessageText, m.message, f))
            return false;
        // Unlike the return code, the request kind must be one of the known enumerators, 1 to 3. A
        // new Request value needs this upper bound raised as well, or its failures will be refused
        // as malformed.
        if (request < 1 || request > 3) return fail(f, "unknown request kind");
        m.request = static_cast<M::Request>(request);
        m.code = static_cast<ReturnCode>(code);
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::PlayerEntered): {
        M::PlayerEntered m{};
        // The actor and the name sit directly in the message, not in a nested pair, so readMember
        // does not apply here.
        if (!fieldCount(root, 2, f) || !readInt32(a[1], m.player.actor, f) ||
            !readString(a[2], kMaxNameBytes, m.player.nickName, f))
            return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::PlayerLeft): {
        M::PlayerLeft m{};
        if (!fieldCount(root, 2, f) || !readInt32(a[1], m.actor, f) || !readInt32(a[2], m.masterActor, f)) return false;
        out.body = m;
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::PlayerRenamed): {
        M::PlayerRenamed m{};
        if (!fieldCount(root, 2, f) || !readInt32(a[1], m.player.actor, f) ||
            !readString(a[2], kMaxNameBytes, m.player.nickName, f))
            return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::LeftRoom):
        if (!fieldCount(root, 0, f)) return false;
        out.body = M::LeftRoom{};
        return true;
    case static_cast<std::uint64_t>(M::Op::RoomClosed):
        if (!fieldCount(root, 0, f)) return false;
        out.body = M::RoomClosed{};
        return true;
    case static_cast<std::uint64_t>(M::Op::SceneChanged): {
        M::SceneChanged m{};
        if (!fieldCount(root, 1, f) || !readString(a[1], kMaxNameBytes, m.sceneName, f)) return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::ObjectCreated): {
        M::ObjectCreated m{};
        if (!fieldCount(root, 7, f) || !readInt32(a[1], m.objectId, f) || !readInt32(a[2], m.ownerActor, f) ||
            !readString(a[3], kMaxNameBytes, m.templateName, f) || !readPosition(a[4], m.position, f) ||
            !readRotation(a[5], m.rotation, f) || !readUInt(a[6], 255, m.group, f) || !readValues(a[7], m.data, f))
            return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::ObjectRemoved): {
        M::ObjectRemoved m{};
        if (!fieldCount(root, 1, f) || !readInt32(a[1], m.objectId, f)) return false;
        out.body = m;
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::StreamUpdate): {
        M::StreamUpdate m{};
        if (!fieldCount(root, 2, f) || !readInt32(a[1], m.objectId, f) || !readValues(a[2], m.values, f)) return false;
        out.body = std::move(m);
        return true;
    }
    case static_cast<std::uint64_t>(M::Op::RemoteCall): {
        M::RemoteCall m{};
        if (!fieldCount(root, 4, f) || !readInt32(a[1], m.viewId, f) || !readInt32(a[2], m.senderActor, f) ||
            !readString(a[3], kMaxNameBytes, m.method, f) || !readValues(a[4], m.args, f))
            return false;
        out.body = std::move(m);
        return true;
    }
    default:
        return unknownOp(f);
    }
}

}  // namespace

std::string MessageCodec::encode(const ClientMessage& message) { return encodeMessage(message); }

std::string MessageCodec::encode(const ServerMessage& message) { return encodeMessage(message); }

namespace {
// One zone per thread, cleared for every frame, so that decoding allocates nothing in the
// usual case.
msgpack::zone& decodeZone()
{
    // Being per thread, the zone needs no lock when several threads decode at once. The clear ends
    // the life of whatever the previous frame on this thread left in it, so a root must not be
    // kept or read after the next call to this function.
    thread_local msgpack::zone zone(4096);
    zone.clear();
    return zone;
}
}  // namespace

// Tells its caller more than true or false: failure is written only when the result is false, and
// out only when it is true. root points into the shared zone and is used up before returning; the
// message handed back owns its texts and lists.
bool MessageCodec::decode(std::string_view bytes, ClientMessage& out, Failure& failure)
{
    msgpack::zone& zone = decodeZone();
    msgpack::object root;
    if (!unpackFrame(bytes, zone, root, ProtocolLimits::kMaxClientMessageBytes, failure)) return false;
    return decodeClient(root, out, failure);
}

bool MessageCodec::decode(std::string_view bytes, ServerMessage& out, Failure& failure)
{
    msgpack::zone& zone = decodeZone();
    msgpack::object root;
    // The server direction has its own size cap and its own table of operations; the steps are
    // otherwise those of the client overload.
    if (!unpackFrame(bytes, zone, root, ProtocolLimits::kMaxServerMessageBytes, failure)) return false;
    return decodeServer(root, out, failure);
}

// Applies the limits of readValues to a list that has not been sent yet, so a sender can learn of
// a problem before the peer refuses the entire message. An empty list fits, and a single NaN makes
// the list unfit. Integers need no test because any int32 is accepted. A limit changed in
// readValues must be changed here too, or the two will disagree.
bool MessageCodec::valuesFit(const std::vector<StreamValue>& values)
{
    if (values.size() > kMaxValues) return false;
    for (const StreamValue& v : values) {
        if (const auto* s = std::get_if<std::string>(&v)) {
            if (s->size() > kMaxTextValueBytes || !TextRules::isValidUtf8(*s)) return false;
        } else if (const auto* x = std::get_if<float>(&v)) {
            if (!std::isfinite(*x)) return false;
        }
    }
    return true;
}
