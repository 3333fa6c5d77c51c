/*
 * Turns room callbacks into text so that a test can compare plain strings. The callbacks append to
 * one shared list, so the position of an entry gives its order of arrival. A test that cares about
 * what follows some action notes events.size() first and hands that position to findSince, which
 * passes over older entries with the same prefix. clear() starts the list afresh between stages.
 */
#pragma once
#include <string>
#include <vector>
#include "platform/rooms/RoomListener.h"

// Writes down every room-service event as a short line ("joined", "playerLeft:2", ...) so
// that tests can wait for an event and check the order of events.
class EventRecorder : public RoomListener {
public:
    // An entry is a name, or a name and its details parted by colons. A prefix search knows no
    // boundary, so "playerLeft:1" also matches "playerLeft:12"; compare the whole entry where that
    // matters.
    std::vector<std::string> events;
    std::vector<RoomListEntry> lastRoomList;

    bool has(const std::string& event) const;
    int count(const std::string& event) const;
    // The first event that begins with prefix, or "".
    std::string find(const std::string& prefix) const;
    // The same, among the events recorded at or after position from.
    std::string findSince(std::size_t from, const std::string& prefix) const;
    // Leaves lastRoomList as it was. A position noted before this call no longer fits the list
    // that follows.
    void clear() { events.clear(); }

    void onConnectedToMaster(const std::string& regionCode) override { events.push_back("connected:" + regionCode); }
    // The number of the code is kept and the message text is ignored, so a test does not depend on
    // its wording.
    void onConnectionLost(ReturnCode code, const std::string&) override { events.push_back("lost:" + code_(code)); }
    void onDisconnected() override { events.push_back("disconnected"); }
    void onJoinedLobby() override { events.push_back("lobbyJoined"); }
    void onLeftLobby() override { events.push_back("lobbyLeft"); }
    void onRoomListUpdate(const std::vector<RoomListEntry>& rooms) override;
    void onJoinedRoom() override { events.push_back("joined"); }
    void onCreateRoomFailed(ReturnCode code, const std::string&) override { events.push_back("createFailed:" + code_(code)); }
    void onJoinRoomFailed(ReturnCode code, const std::string&) override { events.push_back("joinFailed:" + code_(code)); }
    void onJoinRandomFailed(ReturnCode code, const std::string&) override { events.push_back("randomFailed:" + code_(code)); }
    // The nickname comes last, so a colon in it leaves the actor number readable: actor 2 named
    // a:b gives "playerEntered:2:a:b".
    void onPlayerEntered(const RoomPlayer& p) override { events.push_back("playerEntered:" + std::to_string(p.actorNumber) + ":" + p.nickName); }
    void onPlayerLeft(const RoomPlayer& p) override { events.push_back("playerLeft:" + std::to_string(p.actorNumber)); }
    void onPlayerInactive(const RoomPlayer& p) override { events.push_back("playerInactive:" + std::to_string(p.actorNumber)); }
    void onPlayerReturned(const RoomPlayer& p) override { events.push_back("playerReturned:" + std::to_string(p.actorNumber)); }
    void onReconnecting() override { events.push_back("reconnecting"); }
    void onRejoined() override { events.push_back("rejoined"); }
    void onStreamGap(std::int32_t objectId, std::uint32_t missed) override
    {
        events.push_back("streamGap:" + std::to_string(objectId) + ":" + std::to_string(missed));
    }
    void onRejoinFailed(ReturnCode code, const std::string&) override { events.push_back("rejoinFailed:" + code_(code)); }
    void onMasterClientSwitched(const RoomPlayer& p) override { events.push_back("master:" + std::to_string(p.actorNumber)); }
    void onLeftRoom() override { events.push_back("leftRoom"); }
    void onRoomClosed() override { events.push_back("roomClosed"); }
    void onSceneLoadRequested(const std::string& scene) override { events.push_back("scene:" + scene); }
    void onObjectCreated(const NetworkObject& o) override;
    void onObjectRemoved(const NetworkObject& o) override { events.push_back("objectRemoved:" + std::to_string(o.id)); }
    void onOperationRefused(ReturnCode code, const std::string&) override { events.push_back("refused:" + code_(code)); }

private:
    static std::string code_(ReturnCode code) { return std::to_string(static_cast<int>(code)); }
};
