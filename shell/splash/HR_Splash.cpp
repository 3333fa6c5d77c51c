#include "shell/splash/HR_Splash.h"

#include "platform/Services.h"
#include "platform/ads/Adverts.h"
#include "platform/engine/Engine.h"
#include "platform/settings/SettingsStore.h"
#include "common/SettingKeys.h"

void HR_Splash::start()
{
    services().settings->setInt(SettingKeys::Music, 1);
    services().settings->setInt(SettingKeys::Sound, 1);
    startSequence(OnTimeFinish());
}

Sequence HR_Splash::OnTimeFinish()
{
    co_await wait(5.0);
    engine().loadScene("LoginScene");
    // A player who has logged in with the social network before is spared the advert here.
    if (services().settings->getInt(SettingKeys::Login) != 2) services().ads->showInterstitial();
}
