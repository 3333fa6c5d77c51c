#pragma once
#include <chrono>
#include <cstdint>
#include "server/rooms/Peer.h"

// What a session tells the server that accepted it.
class SessionOwner {
public:
    virtual ~SessionOwner() = default;
    // Called once the client's hello was accepted: it no longer counts as in the handshake.
    virtual void sessionGreeted(std::uint64_t id) = 0;
    // Called once when the connection has ended, whatever the reason.
    virtual void sessionFinished(std::uint64_t id) = 0;
};

// One client connection as the server's accept loop sees it, whatever its transport.
class SessionBase : public Peer {
public:
    // Called once after the connection was accepted: TLS, WebSocket handshake, then messages.
    virtual void start() = 0;
    // Called when the server stops: the client is told, then the connection closes.
    virtual void shutdown() = 0;
    // Called when the server can wait no longer for goodbyes: the socket closes at once.
    virtual void drop() = 0;
    // Called by the server's idle sweep: pings a quiet client, drops one silent past the time-out.
    virtual void checkIdle(std::chrono::steady_clock::time_point now) = 0;
};
