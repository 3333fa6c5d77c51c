#pragma once
#include <cstdint>

// Why the room service refused an operation or closed a connection. The numbers travel on the
// wire and are listed in docs/rooms-protocol.md.
enum class ReturnCode : std::int32_t {
    Ok = 0,
    MalformedMessage = 1,     // the bytes are not a valid message: the connection is closed
    UnknownOperation = 2,     // an operation number the receiver does not know: closed
    UnsupportedProtocol = 3,  // the hello names a protocol version the server does not speak
    WrongRegion = 4,          // the client expects another region than the server serves
    HelloRequired = 5,        // an operation came before the hello, or a second hello
    InvalidName = 6,          // a name is empty, too long, not UTF-8 or holds control characters
    InvalidMaxPlayers = 7,    // max players outside 1 to 255
    RoomNameTaken = 8,
    RoomNotFound = 9,
    RoomFull = 10,
    RoomClosed = 11,
    NoRoomAvailable = 12,     // a random join found no open, visible room with space
    AlreadyInRoom = 13,
    NotInRoom = 14,
    NotMaster = 15,           // only the room master may do this
    NotOwner = 16,            // only an object's owner writes its stream
    UnknownView = 17,         // no scene view or networked object with that id
    LimitReached = 18,        // too many rooms, objects or connections
    SlowConsumer = 19,        // the outgoing queue of this connection overflowed: closed
    ConnectionFailed = 20,    // client side: the server could not be reached
    ConnectionClosed = 21,    // client side: the connection ended
    ServerShuttingDown = 22,
    TooManyRequests = 23,     // room requests or page requests faster than the server allows
    TooManyGuesses = 24,      // too many joins by name that found no room: refused until the window passes
    RoomExpired = 25,         // a private room nobody joined in time was closed
    ConnectionRefused = 26,   // client side: the server refused the connection (busy, or too many from this address)
    NoWelcome = 27,           // client side: the server did not welcome the client in time
    NotInLobby = 28,          // more-rooms outside the lobby
    RejoinRefused = 29,       // rejoin-room found no place kept for this client: room gone, wait over or wrong secret
    TicketRefused = 30,       // a redirect's ticket is unknown, used or expired, or the redirect led nowhere
};
