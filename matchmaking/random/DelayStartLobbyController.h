#pragma once
#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class Node;
class Text;

// The search for a random opponent: join any open room, or make one named "Room" and a
// number, with a new number after every refusal, for as long as the player searches.
class DelayStartLobbyController : public Component, public RoomListener {
public:
    Node* delayStartButton = nullptr;
    Node* delayCancelButton = nullptr;
    // Shows what the search is doing ("Looking for a player...", a lost connection).
    Text* statusText = nullptr;
    int roomSize = 2;
    // Pause before the next create after a refusal: the first, and the longest it grows to.
    float firstRetryPause = 0.1f;
    float longestRetryPause = 2;

    void awake() override;

    void DelayStart();
    void CreateRoom();
    void DelayCancel();

    void onConnectedToMaster(const std::string& regionCode) override;
    void onJoinRandomFailed(ReturnCode code, const std::string& message) override;
    void onCreateRoomFailed(ReturnCode code, const std::string& message) override;
    void onConnectionLost(ReturnCode code, const std::string& message) override;

    bool searching() const { return m_searching; }
    // Refusals in a row of the current search.
    int createFailures() const { return m_failures; }

private:
    Sequence retryAfterPause(float seconds);
    void show(Node* n, bool on);
    Subscription m_events;
    SequenceHandle m_retry;
    bool m_searching = false;
    int m_failures = 0;
};
