#pragma once
#include <string>

#include "platform/engine/Component.h"

class SoundManager;

class Text;

// One row of the room list: the room's name and how full it is; a tap joins it.
class RoomButton : public Component {
public:
    // sound: the world's sound player.
    explicit RoomButton(SoundManager& sound) : m_sound(sound) {}

    Text* nameText = nullptr;
    Text* sizeText = nullptr;
    std::string roomName;
    int roomSize = 0;
    int playerCount = 0;

    void SetRoom(const std::string& nameInput, int sizeInput, int countInput);
    void JoinRoomOnClick();

private:
    SoundManager& m_sound;
};
