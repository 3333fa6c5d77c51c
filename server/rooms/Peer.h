#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/rooms/ReturnCode.h"

// One encoded frame, shared by every connection it is sent to.
using SharedFrame = std::shared_ptr<const std::string>;

// The room logic's view of one client connection.
class Peer {
public:
    virtual ~Peer() = default;
    // Called by the room logic to queue one frame; a connection that is closing drops it.
    virtual void send(const SharedFrame& frame) = 0;
    // Called by the room logic when the client broke the protocol: the error goes out, then the
    // connection closes. The reason is logged and sent; it never quotes the client's bytes.
    virtual void closeWithError(ReturnCode code, const std::string& reason) = 0;
    // The connection's number in log lines.
    virtual std::uint64_t connectionId() const = 0;
};
