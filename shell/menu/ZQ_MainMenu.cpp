/*
 * Runs the main menu: restores the sound setting and the player's name when the scene starts, then
 * answers each button. Device, settings, adverts and rooms are reached through services(), and
 * other screens are opened by scene name. The node pointers are filled in by buildMainMenu and
 * checked before use, so a missing part is skipped. The sound state lives in the shared Constant
 * and is also saved in the settings for the next start.
 */
#include "shell/menu/ZQ_MainMenu.h"

#include "core/board/Tavo_Array_Multiplayer.h"
#include "platform/Services.h"
#include "platform/ads/Adverts.h"
#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "common/Constant.h"
#include "common/SoundManager.h"
#include "common/FacebookAndPlayFabManager.h"
#include "common/SettingKeys.h"
#include "social/login/MainMenu.h"

void ZQ_MainMenu::start()
{
    if (services().settings->getInt(SettingKeys::Sound) == 1) {
        showSound(true);
        m_constant.Music = true;
        m_constant.Sound = true;
        m_sound.MenuSfx();
    } else {
        showSound(false);
    }

    auto& manager = m_social;
    if (manager.IsLoggedOnFacebook && profile_bg && manager.FacebookUserPictureSprite)
        profile_bg->setPicture(manager.FacebookUserPictureSprite);

    RoomService& rooms = *services().rooms;
    // A logged-in player goes by the Facebook name. A guest gets a new one, such as G1234, only
    // while isFirst is clear; with isFirst set, the room service's present nickname stays.
    if (manager.IsLoggedOnFacebook) {
        rooms.setNickName(manager.FacebookUserName);
    } else if (!m_online.isFirst) {
        // A guest gets a fresh name on every visit of the menu.
        m_online.Pid = "G" + std::to_string(random().range(0, 10000));
        rooms.setNickName(m_online.Pid);
        m_online.isFirst = false;
    }
    // Read back from the room service, so the badge shows the name in force whichever branch ran.
    if (fbId) fbId->text = rooms.nickName();
    if (mHelp) mHelp->setActive(false);
}

void ZQ_MainMenu::update()
{
    if (engine().takeBackPress()) onClickExit();
}

void ZQ_MainMenu::showSound(bool on)
{
    if (mSoundOn) mSoundOn->setActive(on);
    if (mSoundOff) mSoundOff->setActive(!on);
}

void ZQ_MainMenu::say(const std::string& text)
{
    if (mMessage) mMessage->text = text;
}

// what is a bare noun that is set into the messages: "store page" gives "This game has no store
// page to open."
void ZQ_MainMenu::openAddress(const std::string& url, const std::string& what)
{
    if (url.empty()) {
        services().log->error("MainMenu: no " + what + " address is set in the deployment settings");
        say("This game has no " + what + " to open.");
        return;
    }
    // A successful opening writes an empty text, which clears an earlier complaint.
    say(services().device->openUrl(url) ? "" : "The " + what + " could not be opened.");
}

void ZQ_MainMenu::onClickPlay()
{
    // The sequence does the waiting, so this handler returns at once and the click is heard before
    // the scene changes.
    startSequence(playBt());
    m_sound.ClickSound();
}

Sequence ZQ_MainMenu::playBt()
{
    co_await wait(2.0);
    engine().loadScene("GameSelection");
}

void ZQ_MainMenu::onClickRate()
{
    openAddress(services().deployment->storeUrl, "store page");
    m_sound.ClickSound();
}

void ZQ_MainMenu::onClickMore()
{
    openAddress(m_constant.OFFLINE_EXIT_URL, "promotion");
    m_sound.ClickSound();
}

void ZQ_MainMenu::onClickHelp()
{
    if (mHelp) mHelp->setActive(true);
    m_sound.ClickSound();
}

void ZQ_MainMenu::backClick()
{
    if (mHelp) mHelp->setActive(false);
    services().ads->showInterstitial();
    m_sound.ClickSound();
}

// The connection is checked before the login, so an offline player gets the popup either way. A
// guest is sent to log in, and nothing here goes on to share afterwards.
void ZQ_MainMenu::onClickShare()
{
    if (!services().device->isInternetReachable()) {
        if (mInternetPop) mInternetPop->setBool("open", true);
        return;
    }
    auto& manager = m_social;
    if (manager.IsLoggedOnFacebook) manager.ShareOnFacebook();
    else if (fbMenu) fbMenu->LoginWithFacebook();
    m_sound.ClickSound();
}

// Only closes the popup; the player presses the control again to repeat what failed.
void ZQ_MainMenu::Retry()
{
    if (mInternetPop) mInternetPop->setBool("open", false);
}

void ZQ_MainMenu::PlayOffline()
{
    if (mInternetPop) mInternetPop->setBool("open", false);
}

void ZQ_MainMenu::onClickExit()
{
    // The calls below still use this component, so they rely on loadScene not destroying it before
    // it returns.
    engine().loadScene("ExitScene");
    services().ads->showInterstitial();
    m_sound.ClickSound();
}

void ZQ_MainMenu::onClickSound()
{
    m_constant.Sound = !m_constant.Sound;
    // Music has no switch of its own and follows the sound.
    m_constant.Music = m_constant.Sound;
    if (m_constant.Sound) {
        services().settings->setInt(SettingKeys::Sound, 1);
        m_sound.MenuSfx();
        m_sound.ClickSound();
        showSound(true);
    } else {
        services().settings->setInt(SettingKeys::Sound, 0);
        m_sound.StopMenuSfx();
        showSound(false);
    }
}

void ZQ_MainMenu::onClickPrivacy()
{
    engine().loadScene("PrivacyPolicy");
    m_sound.ClickSound();
}

// Unlike sharing, the login is checked first: an offline guest is sent to log in, and only a
// logged-in player without a connection sees the popup.
void ZQ_MainMenu::onClickHighScore()
{
    auto& manager = m_social;
    if (!manager.IsLoggedOnFacebook) {
        if (fbMenu) fbMenu->LoginWithFacebook();
        m_sound.ClickSound();
    } else if (services().device->isInternetReachable()) {
        engine().loadScene("Leaderboard");
        m_sound.ClickSound();
    } else if (mInternetPop) {
        mInternetPop->setBool("open", true);
    }
}
