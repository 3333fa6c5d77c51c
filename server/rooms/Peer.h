#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include "protocol/ReturnCode.h"
#include "server/rooms/PlayerTransfer.h"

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
    // Called by the room logic when the player's room lives on another server thread: the
    // connection stops reading, finishes the write under way and moves there with what it
    // still has to send; that thread's room logic takes the player in (RoomHost::adopt).
    virtual void moveTo(std::size_t thread, PlayerTransfer transfer) = 0;
    // Called by the room logic once a request that waited for the directory was answered:
    // the connection reads the client's next messages again.
    virtual void resumeReading() = 0;
    // The connection's number in log lines.
    virtual std::uint64_t connectionId() const = 0;
};
