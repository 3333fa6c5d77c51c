#include "shell/privacy/PrivacyPolicy.h"

#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "common/SoundManager.h"

void PrivacyPolicy::update()
{
    // Every frame the key is held asks again; the load happens once, at the end of the frame.
    if (services().device->platformName() == "Android" && services().device->isBackKeyHeld()) {
        engine().loadScene("MainMenu");
        SoundManager::instance->ClickSound();
    }
}

void PrivacyPolicy::OnClickBack()
{
    engine().loadScene("MainMenu");
}
