#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include "server/rooms/LobbyFeed.h"
#include "server/rooms/TokenBucket.h"

struct AddressEntry;
class Peer;
class Room;
class VersionSpace;

// What the server knows of one connected client: who it says it is and where it is.
struct ServerPlayer {
    Peer* peer = nullptr;
    bool helloDone = false;
    bool tellsReads = false;        // protocol 4: it tells how far it has read the others' streams
    std::uint32_t protocol = 0;     // the version its hello named
    std::string nickName;
    VersionSpace* space = nullptr;  // set by the hello: players meet only players of their version
    Room* room = nullptr;
    std::int32_t actor = 0;         // the actor number in room, 0 outside a room
    std::string rejoinSecret;       // proves its place in room after a drop; never logged
    bool inLobby = false;
    bool joinedLobby = false;       // once on this connection: later join-lobby count as page requests
    std::size_t lobbySlot = 0;      // its place among the lobby's members
    LobbyFeed::Position lobby;      // how far it has read the lobby's room list
    std::size_t objectCount = 0;    // networked objects this player owns in its room
    AddressEntry* address = nullptr;  // where it connects from; outlives the player
    TokenBucket roomRequests;       // create, join and join-random requests it may make
    TokenBucket pageRequests;       // more-rooms requests
    TokenBucket guesses;            // joins by name that found no room it may still make
    // A join by name taken from the guess budgets before its answer is known: given back when
    // the join finds its room, kept when it fails. fromFirst: it drew on the first-guess budget.
    struct PendingGuess {
        bool pending = false;
        bool fromFirst = false;
    } guess;
    std::uint64_t serial = 0;       // never reused: finds the player again after an answer from afar
    bool waiting = false;           // a room request waits for the shared directory
    std::deque<std::string> held;   // frames that came meanwhile, handled in order once it answers
    std::chrono::steady_clock::time_point lastHeard;  // when its last message came
    // When its last join-random found no room: a create soon after is a random search's
    // second step, which meets a search made at the same moment (RoomHost::pairSearch).
    std::optional<std::chrono::steady_clock::time_point> randomMissAt;
    bool pairingRetried = false;  // a moved search's create waits once for its room to be made
    int pairingMoves = 0;         // threads a search's create was sent on to
    std::string pairingRoom;      // the room the directory handed its search, on the thread it was sent to
    // A private room's create (RoomPrivateCodes.cpp). active: the server draws its code; tries:
    // codes drawn so far, again when another thread or node took the last one first.
    // paidGuess: an old client's create that named its code, which paid a guess when it came.
    // underWay: counted against its address's private rooms until made or refused.
    struct CodePick {
        bool active = false;
        int tries = 0;
        bool paidGuess = false;
        bool underWay = false;
    } codePick;
};
