/*
 * Leaves a matchmaking screen: update() disconnects once leaveOnBackKey returns true, while
 * leave() disconnects, loads the target and plays the click itself.
 */
#include "matchmaking/common/RoomBackKey.h"

#include "common/BackKey.h"
#include "common/SoundManager.h"
#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"

void RoomBackKey::update()
{
    if (leaveOnBackKey(*this, m_target.c_str(), m_sound)) services().rooms->disconnect();
}

void RoomBackKey::leave()
{
    services().rooms->disconnect();
    engine().loadScene(m_target);
    m_sound.ClickSound();
}
