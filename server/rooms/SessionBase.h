#pragma once
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include "server/rooms/Peer.h"

class RoomHost;
class SessionBase;
struct AddressEntry;
struct ServerMetrics;

// What a session tells the server thread it lives on, and where it finds the thread it moves to.
class SessionOwner {
public:
    virtual ~SessionOwner() = default;
    // Called once the client's hello was accepted: it no longer counts as in the handshake.
    virtual void sessionGreeted(std::uint64_t id) = 0;
    // Called once when the connection has ended, whatever the reason.
    virtual void sessionFinished(std::uint64_t id) = 0;
    // Called when the session leaves this thread for another: it is no longer swept or stopped here.
    virtual void sessionLeft(std::uint64_t id) = 0;
    // Called on this thread when a session arrived from another; it is swept and stopped here from now on.
    virtual void sessionArrived(std::uint64_t id, const std::shared_ptr<SessionBase>& session, AddressEntry& address) = 0;
    // Whether this thread is stopping (a session arriving then says goodbye at once).
    virtual bool stopping() const = 0;
    // The server thread of that index (this one included).
    virtual SessionOwner& thread(std::size_t index) = 0;
    virtual boost::asio::io_context& io() = 0;
    virtual RoomHost& host() = 0;
    virtual ServerMetrics& metrics() = 0;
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
