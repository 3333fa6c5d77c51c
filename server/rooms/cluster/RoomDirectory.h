#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "protocol/RoomListEntry.h"
#include "protocol/ServerMessage.h"

// Where the rooms of other nodes are found: the narrow seam between the room logic and the
// directory that several tavo-rooms nodes share. The room logic reports what happens to its
// rooms and asks for rooms it does not hold; a node on its own has no directory at all.
// Every answer arrives later, on the thread that asked, and may be "unavailable": then the
// room logic carries on with the rooms it holds.
class RoomDirectory {
public:
    // Where a room asked for is.
    struct Route {
        enum class Kind { Here, Elsewhere, Nowhere, Unavailable };
        Kind kind = Kind::Nowhere;
        std::string url;     // Elsewhere: the node's public address
        std::string ticket;  // Elsewhere: to be redeemed there
        std::size_t thread = 0;  // Here: the server thread that holds the room
        std::string room;        // Here: the room's name (a random join's pick)
    };
    // What a redeemed ticket lets its bearer do on this node.
    struct Ticket {
        ServerMessage::Request request = ServerMessage::Request::JoinRoom;
        std::string gameVersion;
        std::string room;  // the room it was issued for
        int hops = 0;      // redirects so far for this request
    };
    enum class Claim { Free, Taken, Unavailable };

    virtual ~RoomDirectory() = default;

    // A room of this node was made or changed (entry.removed: it is gone). joinable: a random
    // join may pick it.
    virtual void roomChanged(const std::string& gameVersion, const RoomListEntry& entry, bool joinable) = 0;
    // Called once when a room is made, before its first change: the key of the address that
    // made it, so that random joins are fair between addresses (the directory of several
    // threads keeps it; the one in Redis does not).
    virtual void roomOwner(const std::string& /*gameVersion*/, const std::string& /*name*/, const std::string& /*owner*/) {}
    // Before a room is made: whether its name is free on every node. Free also reserves it.
    virtual void claimName(const std::string& gameVersion, const std::string& name, std::function<void(Claim)> done) = 0;
    // A room by name: Here, on another node (with a ticket for it), or nowhere.
    virtual void findByName(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done) = 0;
    // A joinable room of another node, chosen at random, with a ticket; hops counts the
    // redirects the request has been through.
    virtual void findRandom(const std::string& gameVersion, int hops, std::function<void(Route)> done) = 0;
    // A random search is about to make room name (its join-random found nothing): at once and
    // for every thread together, either the room of a search made just before it, which is then
    // offered to nobody else (Here, with its thread and name), or Nowhere: the name is claimed
    // and this room is the one the next search is sent to. Unavailable: the directory does not
    // pair searches (the room is made the ordinary way).
    virtual void pairSearch(const std::string& /*gameVersion*/, const std::string& /*name*/, std::function<void(Route)> done)
    {
        done(Route{Route::Kind::Unavailable, {}, {}});
    }
    // Consumes a ticket issued for this node; nothing when it is unknown, used or expired.
    virtual void redeem(const std::string& ticket, std::function<void(std::optional<Ticket>)> done) = 0;
    // Whether this node has lobby members of the version, whose lists hold the rooms of every node.
    virtual void watchLobby(const std::string& gameVersion, bool watching) = 0;
    // Receives the changes of other nodes' listable rooms, for the lobby (entries that stop
    // being listable come once more, as in the local lobby).
    virtual void setLobbySink(std::function<void(const std::string& gameVersion, const std::vector<RoomListEntry>&)> sink) = 0;
    // This node's load, published with its liveness.
    virtual void reportLoad(std::size_t rooms, std::size_t players) = 0;
};
