#pragma once
#include <string>

#include "platform/engine/Component.h"

class SoundManager;

// The back key (and the screen's back control) of a matchmaking screen: leaves the room
// service and goes back to the screen before.
class RoomBackKey : public Component {
public:
    // sound: the world's sound player.
    RoomBackKey(std::string target, SoundManager& sound) : m_target(std::move(target)), m_sound(sound) {}
    void update() override;
    // The back control: the same as the key.
    void leave();

private:
    std::string m_target;
    SoundManager& m_sound;
};
