/*
 * Handles the buttons of the screen where the player picks how to play. The online choices go
 * through goOnline(), which needs a connection, while OfflineClick() starts its scene without one.
 * Both paths leave their choice in the Multi setting, 1 for online and 2 for offline.
 */
#include "shell/selection/GameSelectionHandler.h"

#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "common/BackKey.h"
#include "common/SoundManager.h"
#include "common/FacebookAndPlayFabManager.h"
#include "common/SettingKeys.h"

void GameSelectionHandler::click()
{
    m_sound.ClickSound();
}

void GameSelectionHandler::stopMusic()
{
    m_sound.StopMenuSfx();
}

void GameSelectionHandler::start()
{
    if (name_txt) name_txt->text = services().rooms->nickName();
    auto& manager = m_social;
    // The picture already on the node stays unless the player is logged on and a photo is there.
    if (manager.IsLoggedOnFacebook && photo_img && manager.FacebookUserPictureSprite)
        photo_img->setPicture(manager.FacebookUserPictureSprite);
}

void GameSelectionHandler::update()
{
    leaveOnBackKey(*this, "MainMenu", m_sound);
}

// Without a connection it opens the popup and returns early, so the scene, the music and the Multi
// setting stay as they were.
void GameSelectionHandler::goOnline(const char* screen)
{
    if (!services().device->isInternetReachable()) {
        if (mInternetPopup) mInternetPopup->setBool("open", true);
        return;
    }
    engine().loadScene(screen);
    click();
    stopMusic();
    services().settings->setInt(SettingKeys::Multi, 1);
}

void GameSelectionHandler::MultiPlayerClick()
{
    goOnline("DelayStartMenuDemo");
}

void GameSelectionHandler::FirendsClick()
{
    goOnline("CustomMatchmakingMenuDemo");
}

void GameSelectionHandler::OfflineClick()
{
    engine().loadScene("SampleScene");
    click();
    stopMusic();
    services().settings->setInt(SettingKeys::Multi, 2);
}

void GameSelectionHandler::onCreateClick()
{
    engine().loadScene("CustomMatchmakingMenuDemo");
    click();
}

void GameSelectionHandler::onJoinClick()
{
    engine().loadScene("CustomMatchmakingMenuDemo");
    click();
}

// Only closes the popup; the player has to choose a way to play again.
void GameSelectionHandler::Retry()
{
    if (mInternetPopup) mInternetPopup->setBool("open", false);
}

void GameSelectionHandler::PlayOffline()
{
    if (mInternetPopup) mInternetPopup->setBool("open", false);
}

void GameSelectionHandler::backClick() {}
