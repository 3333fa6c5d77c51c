#pragma once
#include <chrono>
#include "server/rooms/Peer.h"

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
