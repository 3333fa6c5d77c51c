#pragma once
#include <cstddef>
#include <cstdint>

// The caps every message of the room protocol is held to, by the server and by the client.
namespace ProtocolLimits {
// The version this code speaks. A server also takes a hello of kOldestProtocolVersion and
// later and answers it in that version: a client before 4 sends no stream-read, and what the
// server keeps for it to read is counted by time, as before; a client before
// kServerCodesVersion names the code of each private room it makes itself.
constexpr std::uint32_t kProtocolVersion = 5;
constexpr std::uint32_t kOldestProtocolVersion = 3;
// From this version on the server draws a private room's code and joined-room carries it.
constexpr std::uint32_t kServerCodesVersion = 5;
constexpr std::size_t kMaxClientMessageBytes = 16 * 1024;  // one frame from a client
constexpr std::size_t kMaxServerMessageBytes = 64 * 1024;  // one frame from the server
constexpr std::size_t kMaxNameBytes = 64;         // rooms, scenes, templates, methods, versions, regions, nicknames
constexpr std::size_t kMaxTextValueBytes = 512;   // a text inside a stream update, call or object data
constexpr std::size_t kMaxValues = 64;            // values of one update, call or object
constexpr std::size_t kMaxRoomListEntries = 128;  // rooms in one room-list or room-page message
constexpr std::size_t kMaxPlayersPerRoom = 255;
constexpr std::size_t kMaxMessageText = 256;      // the text of an error or failure
constexpr std::int32_t kFirstObjectId = 1000;     // view ids below are scene views
constexpr std::int32_t kMaxSceneViewId = 999;
constexpr std::size_t kMaxStreamCounts = 64;     // objects a rejoin-room or stream-read names
constexpr std::size_t kMaxUrlBytes = 256;        // the address in a redirect
constexpr std::size_t kMaxTicketBytes = 64;       // the ticket in a redirect
}  // namespace ProtocolLimits
