#include "social/login/MainMenu.h"

#include <charconv>

#include "common/Interstitial.h"
#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "common/FacebookAndPlayFabManager.h"
#include "common/SettingKeys.h"

void MainMenu::start()
{
    // Reading through Instance makes the manager if this is the first screen to need it.
    (void)FacebookAndPlayFabManager::Instance().IsLoggedOnFacebook;
    if (Node* holder = ui().find("Interstitial"))
        if (auto* ad = scene().findComponent<Interstitial>(); ad && ad->node == holder) mIntersitital = ad;

    bool autoLogin = services().settings->getInt(SettingKeys::Login) == 2 && services().device->isInternetReachable();
    if (autoLogin) startSequence(Login());
    if (mLoadingObj) mLoadingObj->setActive(autoLogin);
}

Sequence MainMenu::Login()
{
    co_await wait(2.0);
    LoginWithFacebook();
}

void MainMenu::LoginWithFacebook()
{
    if (!services().device->isInternetReachable()) {
        if (mInternetPopup) mInternetPopup->setBool("open", true);
        return;
    }
    auto& manager = FacebookAndPlayFabManager::Instance();
    if (manager.PlayFabTitleId.empty()) {
        services().log->error("PlayFabTitleId is null.");
        return;
    }
    if (manager.IsLoggedOnFacebook) return;
    manager.LogOnFacebook(guard([this] {
        startSequence(GetUserNameRoutine());
        startSequence(GetUserPictureRoutine());
        if (mLoadingObj) mLoadingObj->setActive(true);
    }));
}

Sequence MainMenu::GetUserNameRoutine()
{
    co_await waitUntil([] { return !FacebookAndPlayFabManager::Instance().FacebookUserName.empty(); });
    services().settings->setInt(SettingKeys::Login, 2);
}

Sequence MainMenu::GetUserPictureRoutine()
{
    co_await waitUntil(
        [] { return FacebookAndPlayFabManager::Instance().FacebookUserPictureSprite != nullptr; });
    engine().loadScene("MainMenu");
    if (services().settings->getInt(SettingKeys::Login) == 2 && mIntersitital) mIntersitital->showInterstitial();
    services().settings->setInt(SettingKeys::Login, 2);
}

void MainMenu::Retry()
{
    if (mInternetPopup) mInternetPopup->setBool("open", false);
    LoginWithFacebook();
}

void MainMenu::PlayOffline()
{
    if (mInternetPopup) mInternetPopup->setBool("open", false);
}

void MainMenu::Logout()
{
    FacebookAndPlayFabManager::Instance().LogOutFacebook();
}

void MainMenu::PostScoreOnPlayFab(const Text& scoreText)
{
    const std::string& t = scoreText.text;
    if (t.empty()) return;
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size()) {
        services().log->error("MainMenu: '" + t + "' is not a whole number; no score posted");
        return;
    }
    FacebookAndPlayFabManager::Instance().UpdateStat("Default", value);
}
