#pragma once
#include <set>
#include <string>

#include "platform/engine/Component.h"
#include "platform/rooms/NetworkObject.h"
#include "platform/rooms/NetworkViewHandler.h"
#include "platform/rooms/Subscription.h"

class GameHandler_Multiplayer;
struct Tavo_Array_Multiplayer;

// The networked player object of the online match, one per phone. The owner's copy writes
// this phone's side of the match into every state-stream update; the other phone's copy
// reads it: score, user id, chat picture, line message, event code, turn time, whether its
// pause screen is up and, from the room master, the 25 box values.
class Player : public Component, public NetworkViewHandler {
public:
    Player(Tavo_Array_Multiplayer& record, NetworkObject object) : m_online(record), pv(std::move(object)) {}

    void start() override;
    void onSerializeView(StateStream& stream, std::int32_t senderActor) override;
    // The opponent's calls go to the match (its resynchronisation from the master's record).
    void onRemoteCall(const RemoteCall& call) override;

    void SendMessage(StateStream& stream);
    void ReciveMessage(StateStream& stream);
    // Handles the line message of an update that has been checked whole; see ReciveMessage.
    void DrawLineHandler(const std::string& message);

    // How many updates were ignored as malformed, for the log and for tests.
    int malformedUpdates() const { return m_malformed; }

private:
    Tavo_Array_Multiplayer& m_online;

public:
    NetworkObject pv;
    GameHandler_Multiplayer* gameHandler = nullptr;
    // The last line message read.
    std::string mHandler = "null";

private:
    void reject(const std::string& kind);
    Subscription m_view;
    std::set<std::string> m_loggedKinds;
    int m_malformed = 0;
};
