/*
 * Turns the kind of message held by a body into a short name for log lines, without reading its
 * contents.
 */
#include "protocol/ClientMessage.h"

#include <iterator>

const char* ClientMessage::opName(const Body& body)
{
    static constexpr const char* kNames[] = {"hello", "set-nickname", "join-lobby", "leave-lobby", "create-room",
                                             "join-room", "join-random-room", "leave-room", "close-room", "load-scene",
                                             "create-object", "write-stream", "call-others", "more-rooms", "rejoin-room",
                                             "redeem-ticket", "stream-read"};
    // Checks only the count; the names must follow Body's order by hand.
    static_assert(std::size(kNames) == std::variant_size_v<Body>);
    return kNames[body.index()];
}
