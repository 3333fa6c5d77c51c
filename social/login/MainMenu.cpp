/*
 * Runs the social login from the request to the change of scene. LoginWithFacebook checks the
 * connection and the set-up, then asks the social manager; on success two sequences wait side by
 * side, one for the name and one for the picture, and the picture's sequence loads the main menu.
 * update() copies the manager's state to the log-out button and the code popup, so the handlers
 * for log-out and cancel change the manager and not those nodes. The stored Login value 2 marks a
 * player to be logged in automatically at a later start.
 */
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
#include "common/GraphResult.h"
#include "common/SettingKeys.h"

void MainMenu::start()
{
    if (Node* holder = ui().find("Interstitial"))
        if (auto* ad = scene().findComponent<Interstitial>(); ad && ad->node == holder) mIntersitital = ad;

    // Without a connection the automatic login is skipped here, so it does not bring up the
    // no-connection popup.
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
    auto& manager = m_social;
    if (manager.PlayFabTitleId.empty()) {
        services().log->error("PlayFabTitleId is null.");
        if (mLoginMessage) mLoginMessage->text = "The login is not set up in this version of the game.";
        return;
    }
    if (manager.IsLoggedOnFacebook) return;
    if (mLoginMessage) mLoginMessage->text = "";
    manager.LogOnFacebook(guard([this](const SocialAnswer&) {
                              startSequence(GetUserNameRoutine());
                              startSequence(GetUserPictureRoutine());
                              if (mLoadingObj) mLoadingObj->setActive(true);
                          }),
                          guard([this](const SocialAnswer& answer) {
                              // The player is still here and may try again or play as a guest.
                              if (mLoadingObj) mLoadingObj->setActive(false);
                              if (!mLoginMessage) return;
                              // The order matters: a cancelled login is reported as such whatever
                              // its error text says. The connection case is found by the exact
                              // lower-case words "no connection", so rewording that error would
                              // lead to the general message.
                              if (answer.cancelled) mLoginMessage->text = "Login cancelled.";
                              else if (answer.error.find("no connection") != std::string::npos)
                                  mLoginMessage->text = "No connection to the login service.";
                              else mLoginMessage->text = "The login did not work. Try again later.";
                          }));
}

void MainMenu::update()
{
    const auto& manager = m_social;
    if (mLogoutButton && mLogoutButton->active() != manager.IsLoggedOnFacebook)
        mLogoutButton->setActive(manager.IsLoggedOnFacebook);
    if (!mLoginPopup) return;
    const bool waiting = manager.IsWaitingForLoginApproval;
    // The texts are set before the panel opens, so it opens with the current code; the comparisons
    // skip writes that would change nothing.
    if (waiting) {
        if (mLoginCode && mLoginCode->text != manager.LoginPrompt.userCode) mLoginCode->text = manager.LoginPrompt.userCode;
        if (mLoginAddress && mLoginAddress->text != manager.LoginPrompt.verificationUrl)
            mLoginAddress->text = manager.LoginPrompt.verificationUrl;
    }
    if (mLoginPopup->getBool("open") != waiting) mLoginPopup->setBool("open", waiting);
}

void MainMenu::OpenLoginPage()
{
    const auto& manager = m_social;
    if (manager.IsWaitingForLoginApproval) services().device->openUrl(manager.LoginPrompt.verificationUrl);
}

void MainMenu::CancelLogin()
{
    m_social.CancelLogOnFacebook();
}

Sequence MainMenu::GetUserNameRoutine()
{
    // This wait has no time limit: while no name arrives, this sequence does not store the
    // setting.
    co_await waitUntil([this] { return !m_social.FacebookUserName.empty(); });
    services().settings->setInt(SettingKeys::Login, 2);
}

Sequence MainMenu::GetUserPictureRoutine()
{
    // The picture comes only after the back-end login; when that fails it never comes, so
    // the wait gives up and the player goes on with the name alone.
    const double until = engine().time().time + kPictureTimeout;
    // The deadline is fixed once: a wait begun at time 35 ends at the latest with the first check
    // at or after 55.
    co_await waitUntil([this, until] {
        return m_social.FacebookUserPictureSprite != nullptr ||
               engine().time().time >= until;
    });
    if (!m_social.FacebookUserPictureSprite)
        services().log->error("MainMenu.GetUserPictureRoutine => no picture after " +
                              std::to_string(static_cast<int>(kPictureTimeout)) +
                              " s (the back-end login did not complete); going on without it");
    engine().loadScene("MainMenu");
    // This runs after loadScene, so it relies on the present scene and its members outliving that
    // call.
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
    m_social.LogOutFacebook();
}

void MainMenu::PostScoreOnPlayFab(const Text& scoreText)
{
    const std::string& t = scoreText.text;
    if (t.empty()) return;
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Both checks are needed: "99999999999" sets ec because it does not fit an int, while "12a"
    // parses as 12 and is caught only because end stops at the 'a'. A text such as "-5" passes.
    if (ec != std::errc() || end != t.data() + t.size()) {
        services().log->error("MainMenu: '" + t + "' is not a whole number; no score posted");
        return;
    }
    m_social.UpdateStat("Default", value);
}
