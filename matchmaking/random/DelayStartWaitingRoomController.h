#pragma once
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/rooms/NetworkViewHandler.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"
#include "platform/ui/Picture.h"

class SoundManager;

class FacebookAndPlayFabManager;

class Image;
class RawImage;
class Text;

// The waiting room of random matchmaking: counts the players, runs the start countdown
// (kept in step with the room master's by "RPC_SyncTimer"), scrolls the search strip, and
// starts the match, or the computer match when nobody came in time.
class DelayStartWaitingRoomController : public Component, public RoomListener, public NetworkViewHandler {
public:
    // The scene view this screen's remote calls travel through (the same on every phone).
    static constexpr std::int32_t kViewId = 1;

    // sound and social: the world's sound player and social manager.
    DelayStartWaitingRoomController(SoundManager& sound, FacebookAndPlayFabManager& social)
        : m_sound(sound), m_social(social)
    {
    }
    // Seconds a lone player waits before the computer match; it starts once less than one is left.
    static constexpr float kWaitRoomTime = 20.0f;

    std::int32_t myPhotonView = 0;

    int playerCount = 0;
    int roomSize = 0;
    int minPlayersToStart = 2;
    Text* playerCountDisplay = nullptr;
    Text* timerToStartDisplay = nullptr;
    bool readyToCountDown = false;
    bool readyToStart = false;
    bool startingGame = false;
    float timerToStartGame = 0;
    float notFullRoomTimer = 0;
    float fullRoomTimer = 0;
    float waitRoomTime = kWaitRoomTime;
    float maxWaitTime = 10;
    float maxFullRoomWaitTime = 5;
    RawImage* mbarImage = nullptr;
    float speed = 1;
    Image* playerAvtar = nullptr;
    PicturePtr OppAvtar;
    Text* mYourText = nullptr;

    void awake() override;
    void update() override;
    void onDestroy() override;

    void PlayerCountUpdate();
    void WaitingForMorePlayers();
    void ResetTimer();
    void StartGame();
    void DelayCancel();
    void RPC_SyncTimer(float timeIn);

    void onPlayerEntered(const RoomPlayer& player) override;
    void onPlayerLeft(const RoomPlayer& player) override;
    void onRemoteCall(const RemoteCall& call) override;

private:
    void scrollStrip(float t);
    SoundManager& m_sound;
    FacebookAndPlayFabManager& m_social;
    Subscription m_events;
    Subscription m_view;
};
