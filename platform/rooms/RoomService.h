#pragma once
#include <string>

// The client side of the real-time room service: connection, lobby, rooms, scene sync,
// networked objects. Every event is delivered on the game thread from poll().
class RoomService {
public:
    virtual ~RoomService() = default;
    // Called once a frame by the engine, in the network step: reads the socket, delivers events.
    virtual void poll() = 0;
    // True while a connection to the service is up.
    virtual bool isConnected() const = 0;
    // The local player's nickname, shown to the other players of a room.
    virtual void setNickName(const std::string& name) = 0;
    virtual const std::string& nickName() const = 0;
    // Leaves the current room; with becomeInactive the player is marked inactive rather than gone.
    virtual void leaveRoom(bool becomeInactive) = 0;
    // Sends every queued outgoing command now instead of at the next poll.
    virtual void sendOutgoingCommands() = 0;
    // Closes the connection.
    virtual void disconnect() = 0;
};
