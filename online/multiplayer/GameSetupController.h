#pragma once
#include <cstdint>
#include <map>

#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class FacebookAndPlayFabManager;
class Player;
class SoundManager;
struct Tavo_Array_Multiplayer;

// Hands the room over to the online match: makes this phone's networked player object when
// the screen starts, and gives every networked player object of the room (this phone's and
// the other's) its Player component for as long as the object lives.
class GameSetupController : public Component, public RoomListener {
public:
    // The networked player template: a folder name and a template name.
    static constexpr const char* kPlayerTemplate = "Online/Player";

    // The world's sound player and social manager go on to every Player it makes.
    GameSetupController(Tavo_Array_Multiplayer& record, SoundManager& sound, FacebookAndPlayFabManager& social)
        : m_online(record), m_sound(sound), m_social(social)
    {
    }

    void start() override;
    void CreatePlayer();

    void onObjectCreated(const NetworkObject& object) override;
    void onObjectRemoved(const NetworkObject& object) override;

private:
    Tavo_Array_Multiplayer& m_online;
    SoundManager& m_sound;
    FacebookAndPlayFabManager& m_social;
    Subscription m_events;
    std::map<std::int32_t, Player*> m_players;
};
