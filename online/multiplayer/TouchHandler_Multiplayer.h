#pragma once
#include <string>

#include "core/board/BoardRules.h"
#include "platform/engine/Component.h"

class SoundManager;
struct Tavo_Array_Multiplayer;

// Turns a tap on a line of the online board into a line request for the online match,
// but only in this phone's own turn and while none of its lines is being drawn.
class TouchHandler_Multiplayer : public Component {
public:
    TouchHandler_Multiplayer(Tavo_Array_Multiplayer& record, SoundManager& sound) : m_online(record), m_sound(sound) {}

    void start() override;

    void LineV(const std::string& rc);
    void LineH(const std::string& rc);

private:
    void request(LineKind kind, const std::string& rc);
    // A tap can arrive in the screen's first frame, before start() has cleared the drawing
    // flags; taken then, its line would be drawn together with the next one and the other
    // phone would learn only one of the two.
    bool m_started = false;
    Tavo_Array_Multiplayer& m_online;
    SoundManager& m_sound;
};
