/*
 * Runs the main menu: start brings the stored sound setting, the player's picture and the nickname
 * onto the screen, and the click handlers lead to other scenes, web addresses, sharing or login.
 * The sound state lives in three places that are changed together: the stored "Sound" value, the
 * switches in Constant and the pair of on and off nodes. Scene nodes and the sound player may be
 * absent, so they are tested before use.
 */
#include "shell/ZQ_MainMenu.h"

#include "online/Tavo_Array_Multiplayer.h"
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
#include "shell/Constant.h"
#include "shell/SoundManager.h"
#include "social/FacebookAndPlayFabManager.h"
#include "social/MainMenu.h"

namespace {
// Looked up anew at each call, since the instance can be null when no sound player is alive.
SoundManager* sound()
{
    return SoundManager::instance;
}
}  // namespace

void ZQ_MainMenu::start()
{
    // Only a stored 1 counts as on. The switches must be set before MenuSfx, which asks
    // Constant::Music and would otherwise start nothing.
    if (services().settings->getInt("Sound") == 1) {
        showSound(true);
        Constant::Music = true;
        Constant::Sound = true;
        if (sound()) sound()->MenuSfx();
    } else {
        showSound(false);
    }

    auto& manager = FacebookAndPlayFabManager::Instance(engine());
    if (manager.IsLoggedOnFacebook && profile_bg && manager.FacebookUserPictureSprite)
        profile_bg->setPicture(manager.FacebookUserPictureSprite);

    RoomService& rooms = *services().rooms;
    if (manager.IsLoggedOnFacebook) {
        rooms.setNickName(manager.FacebookUserName);
    } else if (!Tavo_Array_Multiplayer::isFirst) {
        // A guest gets a fresh name on every visit of the menu.
        Tavo_Array_Multiplayer::Pid = "G" + std::to_string(random().range(0, 10000));
        rooms.setNickName(Tavo_Array_Multiplayer::Pid);
        Tavo_Array_Multiplayer::isFirst = false;
    }
    // Read back from the room service after the name was set above, so the label shows the name
    // the service holds.
    if (fbId) fbId->text = rooms.nickName();
    if (mHelp) mHelp->setActive(false);
}

void ZQ_MainMenu::showSound(bool on)
{
    if (mSoundOn) mSoundOn->setActive(on);
    if (mSoundOff) mSoundOff->setActive(!on);
}

void ZQ_MainMenu::openAddress(const std::string& url, const std::string& what)
{
    // An unset address ends in a log entry that names it through what, instead of an attempt to
    // open nothing.
    if (url.empty()) {
        services().log->error("MainMenu: no " + what + " address is set in the deployment settings");
        return;
    }
    services().device->openUrl(url);
}

void ZQ_MainMenu::onClickPlay()
{
    // The click returns at once; playBt runs on as a sequence and changes the scene after its
    // wait, which leaves the click sound time to play.
    startSequence(playBt());
    if (sound()) sound()->ClickSound();
}

Sequence ZQ_MainMenu::playBt()
{
    co_await wait(2.0);
    engine().loadScene("GameSelection");
}

void ZQ_MainMenu::onClickRate()
{
    // Without deployment settings the address becomes an empty string, which openAddress reports
    // as a missing store page.
    openAddress(services().deployment ? services().deployment->storeUrl : std::string(), "store page");
    if (sound()) sound()->ClickSound();
}

void ZQ_MainMenu::onClickMore()
{
    openAddress(Constant::OFFLINE_EXIT_URL, "promotion");
    if (sound()) sound()->ClickSound();
}

void ZQ_MainMenu::onClickHelp()
{
    if (mHelp) mHelp->setActive(true);
    if (sound()) sound()->ClickSound();
}

void ZQ_MainMenu::backClick()
{
    if (mHelp) mHelp->setActive(false);
    services().ads->showInterstitial();
    if (sound()) sound()->ClickSound();
}

void ZQ_MainMenu::onClickShare()
{
    // Connection first, login second: offline shows the popup, online without a login starts the
    // login, and only online with a login shares. After logging in, sharing takes another tap.
    if (!services().device->isInternetReachable()) {
        if (mInternetPop) mInternetPop->setBool("open", true);
        return;
    }
    auto& manager = FacebookAndPlayFabManager::Instance(engine());
    if (manager.IsLoggedOnFacebook) manager.ShareOnFacebook();
    else if (fbMenu) fbMenu->LoginWithFacebook();
    if (sound()) sound()->ClickSound();
}

void ZQ_MainMenu::Retry()
{
    // Closes the popup and does not repeat the action that opened it.
    if (mInternetPop) mInternetPop->setBool("open", false);
}

void ZQ_MainMenu::PlayOffline()
{
    if (mInternetPop) mInternetPop->setBool("open", false);
}

void ZQ_MainMenu::onClickExit()
{
    engine().loadScene("ExitScene");
    services().ads->showInterstitial();
    if (sound()) sound()->ClickSound();
}

void ZQ_MainMenu::onClickSound()
{
    // Flipped before any sound call, because MenuSfx and ClickSound ask these switches. Music
    // follows Sound, so one control governs both.
    Constant::Sound = !Constant::Sound;
    Constant::Music = Constant::Sound;
    if (Constant::Sound) {
        services().settings->setInt("Sound", 1);
        if (sound()) {
            sound()->MenuSfx();
            sound()->ClickSound();
        }
        showSound(true);
    } else {
        services().settings->setInt("Sound", 0);
        // Clearing the switch only keeps the music from starting again; the loop already playing
        // has to be stopped here.
        if (sound()) sound()->StopMenuSfx();
        showSound(false);
    }
}

void ZQ_MainMenu::onClickPrivacy()
{
    engine().loadScene("PrivacyPolicy");
    if (sound()) sound()->ClickSound();
}

void ZQ_MainMenu::onClickHighScore()
{
    auto& manager = FacebookAndPlayFabManager::Instance(engine());
    // Login is asked before the connection here, the reverse of onClickShare: a guest gets the
    // login even when offline, and the popup is for players already logged in.
    if (!manager.IsLoggedOnFacebook) {
        if (fbMenu) fbMenu->LoginWithFacebook();
        if (sound()) sound()->ClickSound();
    } else if (services().device->isInternetReachable()) {
        engine().loadScene("Leaderboard");
        if (sound()) sound()->ClickSound();
    } else if (mInternetPop) {
        mInternetPop->setBool("open", true);
    }
}
