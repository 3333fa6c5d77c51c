/*
 * Maps a message body to a fixed name through its variant index, with no switch over the types.
 */
#include "protocol/ServerMessage.h"

#include <iterator>

const char* ServerMessage::opName(const Body& body)
{
    static constexpr const char* kNames[] = {"welcome", "error", "lobby-joined", "lobby-left", "room-list",
                                             "joined-room", "request-failed", "player-entered", "player-left",
                                             "player-renamed", "left-room", "room-closed", "scene-changed",
                                             "object-created", "object-removed", "stream-update", "remote-call", "room-page",
                                             "player-inactive", "player-returned", "stream-position", "redirect"};
    // This compares counts only, so a new name must also stand at its alternative's place in Body:
    // RoomList has index 4, as does "room-list".
    static_assert(std::size(kNames) == std::variant_size_v<Body>);
    return kNames[body.index()];
}
