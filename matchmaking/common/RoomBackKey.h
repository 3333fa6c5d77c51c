#pragma once
#include <string>

#include "platform/engine/Component.h"

// The back key (and the screen's back control) of a matchmaking screen: leaves the room
// service and goes back to the screen before.
class RoomBackKey : public Component {
public:
    explicit RoomBackKey(std::string target) : m_target(std::move(target)) {}
    void update() override;
    // The back control: the same as the key.
    void leave();

private:
    std::string m_target;
};
