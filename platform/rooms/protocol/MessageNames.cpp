/*
 * Finds the log name of a message body by using the variant's index to pick from a table of fixed
 * strings, so no field of the message is read. The returned pointers refer to static storage and
 * need no freeing.
 */
#include <type_traits>

#include "platform/rooms/protocol/ClientMessage.h"
#include "platform/rooms/protocol/ServerMessage.h"

const char* ClientMessage::opName(const Body& body)
{
    static constexpr const char* kNames[] = {"hello", "set-nickname", "join-lobby", "leave-lobby", "create-room",
                                             "join-room", "join-random-room", "leave-room", "close-room", "load-scene",
                                             "create-object", "write-stream", "call-others"};
    // This checks the count alone: names swapped in the table would still compile and be logged
    // wrongly.
    static_assert(std::size(kNames) == std::variant_size_v<Body>);
    return kNames[body.index()];
}

const char* ServerMessage::opName(const Body& body)
{
    static constexpr const char* kNames[] = {"welcome", "error", "lobby-joined", "lobby-left", "room-list",
                                             "joined-room", "request-failed", "player-entered", "player-left",
                                             "player-renamed", "left-room", "room-closed", "scene-changed",
                                             "object-created", "object-removed", "stream-update", "remote-call"};
    static_assert(std::size(kNames) == std::variant_size_v<Body>);
    return kNames[body.index()];
}
