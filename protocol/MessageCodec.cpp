/*
 * Turns client and server messages into MessagePack frames and back. Encoding visits the variant's
 * current alternative, writes an array header and the operation number, then lets a FieldWriter
 * walk that type's fields() list. Decoding unpacks a frame into a per-thread zone under fixed
 * limits, picks the alternative by operation number, checks the element count and walks the same
 * list with a FieldReader. The order of calls inside each fields() overload is therefore the wire
 * format, and both ends must agree on it. The output message is replaced only after its whole
 * frame has been read without error.
 */
#include "protocol/MessageCodec.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <msgpack.hpp>
#include <type_traits>
#include <utility>

#include "protocol/MessageWriter.h"
#include "protocol/ProtocolLimits.h"
#include "protocol/TextRules.h"

namespace {

using ProtocolLimits::kMaxMessageText;
using ProtocolLimits::kMaxNameBytes;
using ProtocolLimits::kMaxTextValueBytes;
using ProtocolLimits::kMaxValues;

using Writer = MessageWriter;
using CM = ClientMessage;
using SM = ServerMessage;

// ---- the messages' fields ----
//
// Each message's fields, in wire order, are listed once below. The same list drives the
// writer, the reader and the field count. A message is a MessagePack array: its operation
// number, then these fields. A nested part (a position, a rotation, a player, a room) is an
// array of its own fields. The visitor V gets one call per field:
//   uint(x, max)        unsigned, at most max on reading
//   int32(x)            signed 32-bit
//   boolean(x)
//   text(s, maxBytes)   UTF-8 text
//   values(list)        state-stream values (int32, float32 or text)
//   code(c), request(r) a ReturnCode as int32, a request kind as a small unsigned
//   nested(part, what)  an array of the part's own fields
//   list(items, cap, what)  an array of nested parts

template <class T, class U>
concept Is = std::is_same_v<std::remove_const_t<T>, U>;

// The cap for fields without a limit of their own: 4294967295 is the top of the target type, so
// the reader's range check refuses only numbers that would not fit in it.
constexpr std::uint32_t kAnyUInt32 = std::numeric_limits<std::uint32_t>::max();

// Messages without fields.
template <class V, class T>
    requires std::is_empty_v<std::remove_const_t<T>>
void fields(V&, T&)
{
}

// Is<> ignores const, so this one overload accepts the const part the writer passes and the
// mutable one the reader fills. The same holds for the overloads below.
template <class V>
void fields(V& v, Is<Vector3> auto& m)
{
    v.float32(m.x);
    v.float32(m.y);
    v.float32(m.z);
}

template <class V>
void fields(V& v, Is<Rotation> auto& m)
{
    v.float32(m.x);
    v.float32(m.y);
    v.float32(m.z);
    v.float32(m.w);
}

template <class V>
void fields(V& v, Is<SM::Member> auto& m)
{
    v.int32(m.actor);
    v.text(m.nickName, kMaxNameBytes);
}

template <class V>
void fields(V& v, Is<SM::Seat> auto& m)
{
    v.int32(m.actor);
    v.text(m.nickName, kMaxNameBytes);
    v.boolean(m.inactive);
}

template <class V>
void fields(V& v, Is<CM::StreamCount> auto& m)
{
    v.int32(m.objectId);
    v.uint(m.updates, kAnyUInt32);
}

// The two player counts are capped on reading, so an entry announcing more than kMaxPlayersPerRoom
// makes the whole list malformed, not just that entry.
template <class V>
void fields(V& v, Is<RoomListEntry> auto& m)
{
    v.text(m.name, kMaxNameBytes);
    v.boolean(m.open);
    v.boolean(m.visible);
    v.uint(m.playerCount, ProtocolLimits::kMaxPlayersPerRoom);
    v.uint(m.maxPlayers, ProtocolLimits::kMaxPlayersPerRoom);
    v.boolean(m.removed);
}

template <class V>
void fields(V& v, Is<CM::Hello> auto& m)
{
    v.uint(m.protocolVersion, kAnyUInt32);
    v.text(m.gameVersion, kMaxNameBytes);
    v.text(m.nickName, kMaxNameBytes);
    v.text(m.region, kMaxNameBytes);
}

template <class V>
void fields(V& v, Is<CM::SetNickName> auto& m)
{
    v.text(m.nickName, kMaxNameBytes);
}

template <class V>
void fields(V& v, Is<CM::CreateRoom> auto& m)
{
    v.text(m.name, kMaxNameBytes);
    v.boolean(m.visible);
    v.boolean(m.open);
    // Any 32-bit number decodes here, unlike the capped maxPlayers of RoomListEntry and
    // JoinedRoom. A large value is thus not a malformed message at this level.
    v.uint(m.maxPlayers, kAnyUInt32);
}

template <class V>
void fields(V& v, Is<CM::JoinRoom> auto& m)
{
    v.text(m.name, kMaxNameBytes);
}

template <class V>
void fields(V& v, Is<CM::LeaveRoom> auto& m)
{
    v.boolean(m.becomeInactive);
}

template <class V>
void fields(V& v, Is<CM::RejoinRoom> auto& m)
{
    v.text(m.name, kMaxNameBytes);
    v.text(m.secret, kMaxNameBytes);
    v.list(m.read, ProtocolLimits::kMaxStreamCounts, "stream counts");
}

template <class V>
void fields(V& v, Is<CM::StreamRead> auto& m)
{
    v.list(m.read, ProtocolLimits::kMaxStreamCounts, "stream counts");
}

template <class V>
void fields(V& v, Is<CM::LoadScene> auto& m)
{
    v.text(m.sceneName, kMaxNameBytes);
}

// Five elements follow the operation number: position and rotation count as one each, because they
// travel as arrays of their own. The texts given to nested() end up in the failure reason, so they
// need to change along with the field lists of Vector3 and Rotation.
template <class V>
void fields(V& v, Is<CM::CreateObject> auto& m)
{
    v.text(m.templateName, kMaxNameBytes);
    v.nested(m.position, "a position of 3 floats");
    v.nested(m.rotation, "a rotation of 4 floats");
    // The field is wider in memory, but 255 is the highest group the reader accepts; 256 fails
    // with "integer out of range".
    v.uint(m.group, 255);
    v.values(m.data);
}

template <class V>
void fields(V& v, Is<CM::WriteStream> auto& m)
{
    v.int32(m.objectId);
    v.values(m.values);
}

template <class V>
void fields(V& v, Is<CM::CallOthers> auto& m)
{
    v.int32(m.viewId);
    v.text(m.method, kMaxNameBytes);
    v.values(m.args);
}

template <class V>
void fields(V& v, Is<CM::RedeemTicket> auto& m)
{
    v.uint(m.request, 255);
    v.text(m.ticket, ProtocolLimits::kMaxTicketBytes);
}

template <class V>
void fields(V& v, Is<SM::Welcome> auto& m)
{
    v.uint(m.protocolVersion, kAnyUInt32);
    v.text(m.region, kMaxNameBytes);
}

template <class V>
void fields(V& v, Is<SM::Error> auto& m)
{
    v.code(m.code);
    v.text(m.message, kMaxMessageText);
    v.boolean(m.fatal);
}

template <class V>
void fields(V& v, Is<SM::RoomList> auto& m)
{
    v.list(m.rooms, ProtocolLimits::kMaxRoomListEntries, "rooms");
}

// The reader refuses a frame whose length differs from this list, so adding, dropping or moving a
// field here breaks any peer built with the old list. There are no optional trailing fields.
template <class V>
void fields(V& v, Is<SM::JoinedRoom> auto& m)
{
    v.text(m.name, kMaxNameBytes);
    v.boolean(m.open);
    v.boolean(m.visible);
    v.uint(m.maxPlayers, ProtocolLimits::kMaxPlayersPerRoom);
    v.int32(m.localActor);
    v.int32(m.masterActor);
    v.text(m.scene, kMaxNameBytes);
    v.list(m.players, ProtocolLimits::kMaxPlayersPerRoom, "players");
    v.text(m.rejoinSecret, kMaxNameBytes);
}

template <class V>
void fields(V& v, Is<SM::RequestFailed> auto& m)
{
    v.request(m.request);
    v.code(m.code);
    v.text(m.message, kMaxMessageText);
}

// A player who entered or was renamed travels as the member's fields, not nested.
template <class V>
void fields(V& v, Is<SM::PlayerEntered> auto& m)
{
    fields(v, m.player);
}

template <class V>
void fields(V& v, Is<SM::PlayerLeft> auto& m)
{
    v.int32(m.actor);
    v.int32(m.masterActor);
}

template <class V>
void fields(V& v, Is<SM::PlayerRenamed> auto& m)
{
    fields(v, m.player);
}

template <class V>
void fields(V& v, Is<SM::PlayerInactive> auto& m)
{
    v.int32(m.actor);
}

// Flattened too: the player's fields become elements of the message itself, so the reader expects
// no inner array around them.
template <class V>
void fields(V& v, Is<SM::PlayerReturned> auto& m)
{
    fields(v, m.player);
}

template <class V>
void fields(V& v, Is<SM::StreamPosition> auto& m)
{
    v.int32(m.objectId);
    v.uint(m.updates, kAnyUInt32);
}

template <class V>
void fields(V& v, Is<SM::SceneChanged> auto& m)
{
    v.text(m.sceneName, kMaxNameBytes);
}

template <class V>
void fields(V& v, Is<SM::ObjectCreated> auto& m)
{
    v.int32(m.objectId);
    v.int32(m.ownerActor);
    v.text(m.templateName, kMaxNameBytes);
    v.nested(m.position, "a position of 3 floats");
    v.nested(m.rotation, "a rotation of 4 floats");
    v.uint(m.group, 255);
    v.values(m.data);
}

template <class V>
void fields(V& v, Is<SM::ObjectRemoved> auto& m)
{
    v.int32(m.objectId);
}

template <class V>
void fields(V& v, Is<SM::StreamUpdate> auto& m)
{
    v.int32(m.objectId);
    v.values(m.values);
}

template <class V>
void fields(V& v, Is<SM::RoomPage> auto& m)
{
    v.list(m.rooms, ProtocolLimits::kMaxRoomListEntries, "rooms");
    v.boolean(m.first);
    v.boolean(m.more);
}

template <class V>
void fields(V& v, Is<SM::Redirect> auto& m)
{
    v.request(m.request);
    v.text(m.url, ProtocolLimits::kMaxUrlBytes);
    v.text(m.ticket, ProtocolLimits::kMaxTicketBytes);
}

template <class V>
void fields(V& v, Is<SM::RemoteCall> auto& m)
{
    v.int32(m.viewId);
    v.int32(m.senderActor);
    v.text(m.method, kMaxNameBytes);
    v.values(m.args);
}

// Counts the fields of a list; every field is one element of the array.
struct FieldCounter {
    // One step per visitor call. A nested part or a whole list adds one however much it holds,
    // since each is a single element of the enclosing array.
    std::uint32_t n = 0;
    template <class X>
    void uint(X&, std::uint64_t) { ++n; }
    void int32(std::int32_t&) { ++n; }
    void float32(float&) { ++n; }
    void boolean(bool&) { ++n; }
    void text(std::string&, std::size_t) { ++n; }
    void values(std::vector<StreamValue>&) { ++n; }
    void code(ReturnCode&) { ++n; }
    void request(SM::Request&) { ++n; }
    template <class P>
    void nested(P&, const char*) { ++n; }
    template <class P>
    void list(std::vector<P>&, std::size_t, const char*) { ++n; }
};

// Runs the field list over a default-made sample, so the count cannot drift from the list. It is
// worked out once for each type and kept. Vector3 gives 3, JoinRoom gives 1 and a message without
// fields gives 0.
template <class T>
std::uint32_t fieldCount()
{
    static const std::uint32_t count = [] {
        FieldCounter counter;
        T sample{};
        fields(counter, sample);
        return counter.n;
    }();
    return count;
}

// ---- encoding ----

struct FieldWriter {
    // The caps and descriptions in the field lists go unused in this visitor; they bind the
    // reader. The parameters exist so that the same fields() calls compile for both directions.
    Writer& w;
    template <class X>
    void uint(const X& x, std::uint64_t) { w.uint(static_cast<std::uint32_t>(x)); }
    void int32(std::int32_t x) { w.int32(x); }
    void float32(float x) { w.float32(x); }
    void boolean(bool x) { w.boolean(x); }
    void text(const std::string& s, std::size_t) { w.text(s); }
    void code(ReturnCode c) { w.int32(static_cast<std::int32_t>(c)); }
    void request(SM::Request r) { w.uint(static_cast<std::uint8_t>(r)); }
    void values(const std::vector<StreamValue>& values)
    {
        // The header must announce exactly as many elements as the loop writes. Each value carries
        // its kind through its MessagePack type, so no separate tag is sent.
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
    template <class P>
    void nested(const P& part, const char*)
    {
        w.array(fieldCount<P>());
        fields(*this, part);
    }
    // An array of arrays: two stream counts become a list of 2, each element a list of 2 numbers.
    // An empty list is still written, as an array of size 0, because the field has to take up its
    // place.
    template <class P>
    void list(const std::vector<P>& items, std::size_t, const char*)
    {
        w.array(static_cast<std::uint32_t>(items.size()));
        for (const P& item : items) nested(item, nullptr);
    }
};

template <class Message>
std::string encodeMessage(const Message& message)
{
    Writer writer;
    std::visit(
        [&writer](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            // The extra element is the operation number. A JoinRoom for "abc" becomes the list [6,
            // "abc"], so its header says 2, while a JoinLobby is just [3] with a header of 1.
            writer.array(fieldCount<T>() + 1);
            writer.uint(static_cast<std::uint8_t>(T::kOp));
            FieldWriter fw{writer};
            fields(fw, m);
        },
        message.body);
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
// The cap counts bytes, not characters, and a text of exactly maxBytes passes. The text is copied
// into out, because the object's own bytes do not outlive the zone.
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

// MessagePack objects hold numbers from zero up as unsigned and those below zero as signed, so
// each sign needs its own bound: 2147483647 passes and 2147483648 fails, -2147483648 passes and
// -2147483649 fails.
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

bool readUInt(const msgpack::object& o, std::uint32_t maxValue, std::uint32_t& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::POSITIVE_INTEGER) return fail(f, "expected an unsigned integer");
    if (o.via.u64 > maxValue) return fail(f, "integer out of range");
    out = static_cast<std::uint32_t>(o.via.u64);
    return true;
}

bool readFloat(const msgpack::object& o, float& out, MessageCodec::Failure& f)
{
    // Integers and 64-bit floats are refused even when their value would fit, so each float has a
    // single accepted form on the wire.
    if (o.type != msgpack::type::FLOAT32) return fail(f, "expected a 32-bit float");
    // The library keeps a 32-bit float widened to double in f64, so narrowing it again loses
    // nothing. NaN and the infinities survive the trip and are caught next.
    const auto v = static_cast<float>(o.via.f64);
    if (!std::isfinite(v)) return fail(f, "float is not finite");
    out = v;
    return true;
}

bool readValues(const msgpack::object& o, std::vector<StreamValue>& out, MessageCodec::Failure& f)
{
    if (o.type != msgpack::type::ARRAY) return fail(f, "expected a list of values");
    // Comes before the reserve, so that a long list is turned away without memory being set aside
    // for it.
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
            // Whatever is neither text nor float32 lands here, booleans and nested lists included.
            // The reason from readInt32() is replaced by one that names all three allowed kinds,
            // so an integer outside int32 gets this text as well.
            if (!readInt32(v, x, f)) return fail(f, "a value must be an int32, a float32 or a text");
            out.emplace_back(x);
        }
    }
    return true;
}

// Unpacks the whole frame into root; limits keep every allocation in proportion to the frame.
bool unpackFrame(std::string_view bytes, msgpack::zone& zone, msgpack::object& root, std::size_t maxBytes,
                 MessageCodec::Failure& f)
{
    if (bytes.empty()) return fail(f, "empty message");
    if (bytes.size() > maxBytes) return fail(f, "message too large");
    // Depth 3 fits the deepest message: the frame, a list in it and an entry of that list. These
    // limits act before any field cap, so raising a list cap above 256 or a text cap above
    // kMaxTextValueBytes has no effect unless the limit here grows too. Maps, binary data and
    // extensions have no place in the protocol.
    const msgpack::unpack_limit limits(/*array*/ 256, /*map*/ 0, /*str*/ kMaxTextValueBytes, /*bin*/ 0, /*ext*/ 0,
                                       /*depth*/ 3);
    try {
        std::size_t offset = 0;
        root = msgpack::unpack(zone, bytes.data(), bytes.size(), offset, nullptr, nullptr, limits);
        // The unpacker stops after one complete object; a frame must hold exactly one, so leftover
        // bytes are an error.
        if (offset != bytes.size()) return fail(f, "bytes after the message");
    } catch (const msgpack::insufficient_bytes&) {
        // The two specific handlers have to stand before the std::exception one, which would
        // otherwise catch their errors as well and lose the exact reason.
        return fail(f, "message cut short");
    } catch (const msgpack::size_overflow&) {
        return fail(f, "a list, text or nesting is over its cap");
    } catch (const std::exception&) {
        return fail(f, "not MessagePack");
    }
    // Later steps read element 0 and its u64 without looking again, so both the non-empty array
    // and the type of its first element are settled here.
    if (root.type != msgpack::type::ARRAY || root.via.array.size == 0)
        return fail(f, "a message is a list starting with its operation");
    if (root.via.array.ptr[0].type != msgpack::type::POSITIVE_INTEGER) return fail(f, "operation is not a number");
    return true;
}

// The one failure with a code other than MalformedMessage, which lets the caller tell an operation
// it does not know from a damaged frame.
bool unknownOp(MessageCodec::Failure& f)
{
    f.code = ReturnCode::UnknownOperation;
    f.reason = "unknown operation";
    return false;
}

// Reads the fields of one list from the elements of an array whose length was checked
// against that list; it stops at the first field that is wrong.
struct FieldReader {
    // The next unread element. There is no end pointer: whoever creates a reader must first have
    // matched the array's length with the number of fields to be read.
    const msgpack::object* next;
    MessageCodec::Failure& f;
    bool ok = true;

    // After a failure this yields null, so the remaining calls of the field list do nothing and
    // the first reason stays in f.
    const msgpack::object* take()
    {
        return ok ? next++ : nullptr;
    }
    template <class X>
    void uint(X& x, std::uint64_t maxValue)
    {
        std::uint32_t v = 0;
        // The assignment to ok inside the condition is intended: it records the result, and x is
        // written only when the number was in range.
        if (const msgpack::object* o = take(); o && (ok = readUInt(*o, static_cast<std::uint32_t>(maxValue), v, f)))
            x = static_cast<X>(v);
    }
    void int32(std::int32_t& x)
    {
        if (const msgpack::object* o = take()) ok = readInt32(*o, x, f);
    }
    void float32(float& x)
    {
        if (const msgpack::object* o = take()) ok = readFloat(*o, x, f);
    }
    void boolean(bool& x)
    {
        if (const msgpack::object* o = take()) ok = readBool(*o, x, f);
    }
    void text(std::string& s, std::size_t maxBytes)
    {
        if (const msgpack::object* o = take()) ok = readString(*o, maxBytes, s, f);
    }
    void values(std::vector<StreamValue>& values)
    {
        if (const msgpack::object* o = take()) ok = readValues(*o, values, f);
    }
    // Any int32 is accepted, with no check against the codes known here. After a failed read c
    // becomes 0, which does not matter because the message is then dropped.
    void code(ReturnCode& c)
    {
        std::int32_t v = 0;
        int32(v);
        c = static_cast<ReturnCode>(v);
    }
    void request(SM::Request& r)
    {
        std::uint32_t v = 0;
        uint(v, 255);
        // Relies on the request kinds being numbered without gaps from CreateRoom to RejoinRoom.
        // The ok test keeps an earlier error from being overwritten by this one, since v is still
        // 0 after a failed read.
        if (ok && (v < static_cast<std::uint8_t>(SM::Request::CreateRoom) ||
                   v > static_cast<std::uint8_t>(SM::Request::RejoinRoom)))
            ok = fail(f, "unknown request kind");
        r = static_cast<SM::Request>(v);
    }
    template <class P>
    void nested(P& part, const char* what)
    {
        const msgpack::object* o = take();
        if (!o) return;
        if (o->type != msgpack::type::ARRAY || o->via.array.size != fieldCount<P>()) {
            failure(what);
            return;
        }
        // A second reader walks the part's own array while sharing f. Copying its ok back makes an
        // error inside the part stop the outer message too.
        FieldReader inner{o->via.array.ptr, f};
        fields(inner, part);
        ok = inner.ok;
    }
    template <class P>
    void list(std::vector<P>& items, std::size_t cap, const char* what)
    {
        const msgpack::object* o = take();
        if (!o) return;
        if (o->type != msgpack::type::ARRAY) return failure(std::string("a list of ") + what);
        // The cap is tested before the resize below, so the size a sender claims never decides how
        // many entries are created.
        if (o->via.array.size > cap) {
            f.code = ReturnCode::MalformedMessage;
            f.reason = std::string("too many ") + what;
            ok = false;
            return;
        }
        items.clear();
        items.resize(o->via.array.size);
        // Treats the list as a run of nested parts, one taken per item. A bad entry is reported
        // with the list's own name, such as "expected players", and the items after it are
        // skipped.
        FieldReader element{o->via.array.ptr, f};
        for (P& item : items) element.nested(item, what);
        ok = element.ok;
    }
    void failure(const std::string& expected)
    {
        f.code = ReturnCode::MalformedMessage;
        f.reason = "expected " + expected;
        ok = false;
    }
};

template <class T, class Message>
bool decodeAs(const msgpack::object& root, Message& out, MessageCodec::Failure& f)
{
    // Must come before the reader is made, as FieldReader has no bounds check. A JoinLobby sent as
    // [3, 1] fails here: 2 elements against 0 + 1.
    if (root.via.array.size != fieldCount<T>() + 1) return fail(f, "wrong number of fields");
    // Filled on the side and moved into out only at the end, so a frame that goes wrong halfway
    // leaves the caller's message as it was.
    T m{};
    FieldReader reader{root.via.array.ptr + 1, f};
    fields(reader, m);
    if (!reader.ok) return false;
    out.body = std::move(m);
    return true;
}

// Finds the alternative of the message's variant whose operation the frame names.
template <class Message>
bool decodeBody(const msgpack::object& root, Message& out, MessageCodec::Failure& f)
{
    using Body = typename Message::Body;
    // Kept at 64 bits and compared with the widened kOp. Cut to 8 bits, an operation of 257 would
    // pass for 1, the hello.
    const std::uint64_t op = root.via.array.ptr[0].via.u64;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool decoded = false;
        // Tries the alternatives in turn and stops at the first match. The comma makes a match
        // count as true even when decodeAs() fails, so a known operation with bad fields keeps its
        // own reason instead of ending as an unknown one. This needs every alternative to have a
        // distinct kOp.
        const bool known = ((static_cast<std::uint64_t>(std::variant_alternative_t<I, Body>::kOp) == op &&
                             (decoded = decodeAs<std::variant_alternative_t<I, Body>>(root, out, f), true)) ||
                            ...);
        return known ? decoded : unknownOp(f);
    }(std::make_index_sequence<std::variant_size_v<Body>>{});
}

}  // namespace

std::string MessageCodec::encode(const ClientMessage& message) { return encodeMessage(message); }

std::string MessageCodec::encode(const ServerMessage& message) { return encodeMessage(message); }

namespace {
// One zone per thread, cleared for every frame, so that decoding allocates nothing in the
// usual case.
msgpack::zone& decodeZone()
{
    thread_local msgpack::zone zone(4096);
    // Ends the life of all objects unpacked earlier on this thread, so no msgpack::object may be
    // kept beyond the decode() call that made it.
    zone.clear();
    return zone;
}
}  // namespace

// On false, out is unchanged and failure holds a code and a reason; on true, failure is not
// touched. The overload for server messages differs only in its size cap and its set of
// operations.
bool MessageCodec::decode(std::string_view bytes, ClientMessage& out, Failure& failure)
{
    msgpack::zone& zone = decodeZone();
    msgpack::object root;
    if (!unpackFrame(bytes, zone, root, ProtocolLimits::kMaxClientMessageBytes, failure)) return false;
    return decodeBody(root, out, failure);
}

bool MessageCodec::decode(std::string_view bytes, ServerMessage& out, Failure& failure)
{
    msgpack::zone& zone = decodeZone();
    msgpack::object root;
    if (!unpackFrame(bytes, zone, root, ProtocolLimits::kMaxServerMessageBytes, failure)) return false;
    return decodeBody(root, out, failure);
}

// Applies the rules of readValues() to a list before it is sent: count, text length, UTF-8 and
// finite floats. An int32 needs no test, and an empty list fits. The size cap of the whole frame
// is a separate matter that this does not look at.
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
