#pragma once
#include <deque>
#include <memory>
#include <string>

#include "protocol/ReturnCode.h"
#include "protocol/ServiceUrl.h"

// The socket under the room client: one WebSocket (plain or TLS) polled from the game
// thread. It carries whole binary frames each way and knows nothing of their meaning.
class ClientConnection {
public:
    enum class State { Connecting, Open, Closing, Closed };

    ClientConnection() = default;
    virtual ~ClientConnection() = default;
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // A connection to url, not yet started. In the game the socket code, with Boost.Asio
    // and OpenSSL, lives in a module loaded by the first call; when it cannot be loaded the
    // connection is returned already Closed, with the reason.
    static std::unique_ptr<ClientConnection> open(ServiceUrl url, std::string caFile);

    // Resolves the host (numeric addresses need no look-up) and starts connecting.
    virtual void start() = 0;
    // Runs every socket operation that is ready, without blocking. Reading pauses while many
    // received frames wait, so a flood from the server stays in the socket, not in memory.
    virtual void pump() = 0;
    // Queues a frame; frames queued while connecting go out once the connection is open.
    // False once the connection is closing or closed.
    virtual bool send(std::string frame) = 0;
    // Closes politely once every queued frame is written.
    virtual void close() = 0;

    virtual State state() const = 0;
    // Frames received, oldest first; the caller pops them.
    virtual std::deque<std::string>& incoming() = 0;
    // Why the connection ended, once it is Closed.
    virtual ReturnCode endCode() const = 0;
    virtual const std::string& endMessage() const = 0;
};
