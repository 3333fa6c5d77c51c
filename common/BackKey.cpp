#include "common/BackKey.h"

#include "common/SoundManager.h"
#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

bool leaveOnBackKey(Component& screen, const char* sceneName, SoundManager& sound)
{
    if (!screen.services().device->isBackKeyHeld()) return false;
    // A press that closed a popup (or served a screen already) is spent.
    if (screen.engine().backPressUsed()) return false;
    screen.engine().loadScene(sceneName);
    sound.ClickSound();
    return true;
}
