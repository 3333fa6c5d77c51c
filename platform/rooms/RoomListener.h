#pragma once
#include <string>
#include <vector>
#include "platform/rooms/NetworkObject.h"
#include "protocol/ReturnCode.h"
#include "protocol/RoomListEntry.h"
#include "platform/rooms/RoomPlayer.h"

// What a game component overrides to hear from the room service. Every call comes from
// RoomService::poll() on the game thread; subscribe through RoomService::subscribe.
class RoomListener {
public:
    virtual ~RoomListener() = default;
    // The connection is up and the server accepted this client; regionCode is the server's region.
    virtual void onConnectedToMaster(const std::string& /*regionCode*/) {}
    // The connection could not be made or ended without this client's disconnect(): among the
    // codes, ConnectionRefused (the server is busy or this address has too many connections;
    // the message says which) and NoWelcome (the server never answered the hello).
    virtual void onConnectionLost(ReturnCode /*code*/, const std::string& /*message*/) {}
    // This client's own disconnect() has finished.
    virtual void onDisconnected() {}
    // The lobby was joined; room-list updates follow.
    virtual void onJoinedLobby() {}
    // The lobby was left.
    virtual void onLeftLobby() {}
    // Rooms of the lobby changed, or a page of the list arrived; each entry is one room's latest
    // state (see RoomListEntry). RoomService::lobbyRooms() holds the whole list so far.
    virtual void onRoomListUpdate(const std::vector<RoomListEntry>& /*rooms*/) {}
    // This client is now in a room (created or joined); currentRoom() is filled.
    virtual void onJoinedRoom() {}
    // createRoom was refused.
    virtual void onCreateRoomFailed(ReturnCode /*code*/, const std::string& /*message*/) {}
    // joinRoom was refused: no such room, full or closed.
    virtual void onJoinRoomFailed(ReturnCode /*code*/, const std::string& /*message*/) {}
    // joinRandomRoom found no open, visible room with space.
    virtual void onJoinRandomFailed(ReturnCode /*code*/, const std::string& /*message*/) {}
    // Another player entered the current room.
    virtual void onPlayerEntered(const RoomPlayer& /*player*/) {}
    // Another player left the current room (left, disconnected or lost).
    virtual void onPlayerLeft(const RoomPlayer& /*player*/) {}
    // Another player's connection is gone; its place, objects and streams wait for its rejoin
    // (it no longer counts in playerCount()). onPlayerLeft follows if it does not come back.
    virtual void onPlayerInactive(const RoomPlayer& /*player*/) {}
    // An inactive player came back.
    virtual void onPlayerReturned(const RoomPlayer& /*player*/) {}
    // This client's own connection dropped while it was in a room and it is getting back in
    // (see RoomService::setRejoinTime); isInRoom() is false until onRejoined or onRejoinFailed.
    virtual void onReconnecting() {}
    // This client is back in its room with its actor number, objects and views; the updates
    // it missed have been delivered, and what it wrote that never arrived has been sent again.
    virtual void onRejoined() {}
    // Getting back failed (no server in time, or the room kept no place); not in a room now.
    virtual void onRejoinFailed(ReturnCode /*code*/, const std::string& /*message*/) {}
    // After a rejoin, when more of the object's updates were sent while this client was away
    // than the server keeps: missed of them never reached it, and what they carried must come
    // another way. The stream goes on from the server's position.
    virtual void onStreamGap(std::int32_t /*objectId*/, std::uint32_t /*missed*/) {}
    // The room master changed, because the master left; newMaster may be this client.
    virtual void onMasterClientSwitched(const RoomPlayer& /*newMaster*/) {}
    // This client has left the room it asked to leave, or the server ended its stay: a
    // private room nobody joined expired (onOperationRefused with RoomExpired comes first).
    virtual void onLeftRoom() {}
    // The current room was closed: nobody else can join; it stays visible.
    virtual void onRoomClosed() {}
    // The game should load this scene: this client asked for it, or the room master loaded
    // it with scene sync on, or this client joined a room whose master had loaded it.
    virtual void onSceneLoadRequested(const std::string& /*sceneName*/) {}
    // A networked object appeared in the room (also for the objects that existed on joining).
    virtual void onObjectCreated(const NetworkObject& /*object*/) {}
    // A networked object went away because its owner left.
    virtual void onObjectRemoved(const NetworkObject& /*object*/) {}
    // The server refused an operation of this client without closing the connection.
    virtual void onOperationRefused(ReturnCode /*code*/, const std::string& /*message*/) {}
};
