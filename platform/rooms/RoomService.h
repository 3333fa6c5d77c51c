#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/device/Device.h"
#include "platform/rooms/CurrentRoom.h"
#include "platform/rooms/NetworkObject.h"
#include "platform/rooms/NetworkViewHandler.h"
#include "protocol/RoomListEntry.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/RoomOptions.h"
#include "platform/rooms/RoomServiceConfig.h"
#include "protocol/Rotation.h"
#include "protocol/StreamValue.h"
#include "platform/rooms/Subscription.h"

// The client side of the real-time room service: connection, lobby, rooms, scene sync,
// networked objects. Every event is delivered on the game thread from poll().
//
// Requests return at once; their answers arrive as RoomListener events in later polls. A
// request that does not apply (not connected, not in a room, not the master) is logged and
// ignored, and returns false.
//
// Networked objects and views. A view id names either a networked object (the id the server
// gave it, 1000 and up) or a scene view (1 to 999, the same number on every phone for the same
// screen object). A component attaches itself to a view with attachView: on the owner it then
// writes the object's state stream at the serialization rate; on the other phones it reads
// each update that arrives. Updates and remote calls that arrive before a component attaches
// are kept (a few dozen per view) and handed over in order once it does, so a screen that is
// still loading misses nothing. A late joiner finds the room's objects in networkObjects()
// and also gets onObjectCreated for each.
class RoomService {
public:
    static constexpr std::int32_t kFirstObjectId = 1000;  // scene views use 1 to 999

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

    // Connection.
    // Called before connect by the matchmaking screens: players only meet players of the same version.
    virtual void setGameVersion(const std::string& version) = 0;
    // Read by the connection and by screens that show the version; empty until set.
    virtual const std::string& gameVersion() const = 0;
    // Called by the matchmaking screens to open the connection with the deployment's settings;
    // onConnectedToMaster or onConnectionLost follows. An open connection is kept as it is.
    virtual bool connect(const RoomServiceConfig& config) = 0;
    // The region code of the server, once connected; empty otherwise.
    virtual const std::string& regionCode() const = 0;
    // Called by the lobby screens: with it on, this client loads the scenes the room master loads.
    virtual void setAutomaticallySyncScene(bool on) = 0;
    // Whether this client follows the master's scene loads (off at start).
    virtual bool automaticallySyncScene() const = 0;
    // Called by the match screen: when this client's connection drops while it is in a room,
    // it reconnects to the same address for up to this many seconds and takes its place in
    // the room again (onReconnecting, then onRejoined or onRejoinFailed) instead of reporting
    // onConnectionLost. 0, the default, reports the loss at once.
    virtual void setRejoinTime(double /*seconds*/) {}
    virtual double rejoinTime() const { return 0; }
    // True from onReconnecting until onRejoined or onRejoinFailed.
    virtual bool isRejoining() const { return false; }
    // Called by a component that wants events; they stop when the subscription is destroyed.
    virtual Subscription subscribe(RoomListener& listener) = 0;

    // Lobby.
    // Called by the lobby screens: join the default lobby; onJoinedLobby and room lists follow.
    virtual bool joinLobby() = 0;
    // Called by the lobby screens when the player leaves the room list; onLeftLobby follows.
    virtual bool leaveLobby() = 0;
    // True between onJoinedLobby and leaving the lobby, joining a room or losing the connection.
    virtual bool isInLobby() const = 0;
    // The rooms the lobby lists now, merged from every page and update: one entry per room,
    // listable only, in no particular order. The server sends the list a page at a time, in
    // name order (the first page on joining); the client keeps a bounded number of entries.
    virtual const std::vector<RoomListEntry>& lobbyRooms() const = 0;
    // Called by the lobby screens when the player scrolls to the end of the list: asks for the
    // next page; onRoomListUpdate follows. False when there is none or it does not apply.
    virtual bool requestMoreRooms() { return false; }
    // Whether the server has rooms after the last page this client got.
    virtual bool lobbyHasMoreRooms() const { return false; }

    // Rooms. Joining a room leaves the lobby; after leaving the room, join the lobby again if needed.
    // Called by random matchmaking: join any open, visible room with space, or onJoinRandomFailed.
    virtual bool joinRandomRoom() = 0;
    // Called to make a room; this client becomes its master. Fails when the name is taken.
    virtual bool createRoom(const std::string& name, const RoomOptions& options) = 0;
    // Called to join a room by name; fails when it is missing, full or closed.
    virtual bool joinRoom(const std::string& name) = 0;
    // True between onJoinedRoom and leaving the room or losing the connection.
    virtual bool isInRoom() const = 0;
    // The room this client is in; an empty room when it is in none.
    virtual const CurrentRoom& currentRoom() const = 0;
    // True when this client is in a room and is its master.
    virtual bool isMasterClient() const = 0;
    // Called by the master to close the room: nobody else can join, it stays visible.
    virtual bool closeRoom() = 0;

    // Scenes.
    // Called to change scene through the service: onSceneLoadRequested comes back for this
    // client; when it is the room master, the members with scene sync on follow, and so does
    // anyone who joins later.
    virtual void loadScene(const std::string& sceneName) = 0;

    // Networked objects.
    // Called by a screen to make this client's networked object from a template; every member
    // (this client too) gets onObjectCreated once the server has given it an id.
    virtual bool createObject(const std::string& templateName, Vec3 position, Rotation rotation, int group,
                              const std::vector<StreamValue>& data) = 0;
    // The current room's networked objects in creation order, for a screen that starts late.
    virtual const std::vector<NetworkObject>& networkObjects() const = 0;
    // One of them by id (which is also its view id), or nullptr.
    virtual const NetworkObject* findObject(std::int32_t id) const = 0;
    // Called by the component behind a view; it serves the view while the subscription lives.
    virtual Subscription attachView(std::int32_t viewId, NetworkViewHandler& handler) = 0;
    // How many state-stream updates a second each owned view writes (default 10).
    virtual void setSerializationRate(int updatesPerSecond) = 0;
    // The rate in use, 1 to 100.
    virtual int serializationRate() const = 0;
    // Called to send a remote call through a view to the other players of the room. Not
    // buffered: players who join later never get it.
    virtual bool callOthers(std::int32_t viewId, const std::string& method, const std::vector<StreamValue>& args) = 0;
};
