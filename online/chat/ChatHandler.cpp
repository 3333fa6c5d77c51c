/*
 * Runs both directions of the picture chat through two numbers in the shared match record, where 0
 * means no picture. A click writes chatID and starts a timed sequence that sets it back to 0,
 * while update polls oppChatID and makes the opponent's bubble match it.
 */
#include "online/chat/ChatHandler.h"

#include <string>

#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "core/board/Tavo_Array_Multiplayer.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"

void ChatHandler::start()
{
    // The record outlives the screen, so numbers left from an earlier match are cleared before
    // update can show them.
    m_online.chatID = 0;
    m_online.oppChatID = 0;
    showWindow(false);
    if (popUpBox) popUpBox->setActive(false);
    if (popBox) popBox->setActive(false);
    if (mChatBt) mChatBt->setActive(m_offered);
}

void ChatHandler::update()
{
    if (!popBox) return;
    const int n = m_online.oppChatID;
    if (n == 0) {
        popBox->setActive(false);
        // Forgetting the popup lets the same picture sound again when it is sent a second time.
        isPopup = false;
        return;
    }
    // The stream has already refused numbers out of range; this guards the screen's lists.
    if (n < 1 || static_cast<std::size_t>(n) > mListMassage.size()) return;
    // The sound plays once per new picture: old holds the list index, so number 3 is kept as 2,
    // and a 3 that keeps arriving stays quiet.
    if (!isPopup || old != n - 1) {
        isPopup = true;
        old = n - 1;
        m_sound.ClickOnPopUp();
    }
    popBox->setPicture(mListMassage[static_cast<std::size_t>(n - 1)]);
    popBox->setActive(true);
}

void ChatHandler::onChatClick()
{
    if (!m_offered) return;
    showWindow(true);
}

void ChatHandler::onClickClose()
{
    showWindow(false);
}

void ChatHandler::onChatClickDown()
{
    if (mChatBt) mChatBt->scale = {0.7f, 0.7f};
}

void ChatHandler::onChatClickUp()
{
    if (mChatBt) mChatBt->scale = {1, 1};
}

void ChatHandler::clickOnMessage(int no)
{
    if (no < 1 || static_cast<std::size_t>(no) > mMyListMesaage.size()) {
        services().log->error("ChatHandler: there is no picture " + std::to_string(no));
        return;
    }
    m_online.chatID = no;
    showWindow(false);
    // The earlier countdown must stop first. Otherwise a second pick made 15 s after the first
    // would be cleared 5 s later by the first one's timer.
    m_ownPicture.stop();
    m_ownPicture = startSequence(changeMessageNo());
    if (popUpBox) {
        popUpBox->setPicture(mMyListMesaage[static_cast<std::size_t>(no - 1)]);
        popUpBox->setActive(true);
    }
    m_sound.ClickOnPopUp();
}

Sequence ChatHandler::changeMessageNo()
{
    co_await wait(kBubbleSeconds);
    // Clearing the number, not just the bubble, is what ends the picture for the other phone too.
    m_online.chatID = 0;
    if (popUpBox) popUpBox->setActive(false);
}

void ChatHandler::showWindow(bool show)
{
    if (!mChatWindow) return;
    mChatWindow->setActive(show);
    // A window that is not a Panel is only switched on or off.
    if (auto* panel = dynamic_cast<Panel*>(mChatWindow)) {
        if (show) panel->setBool("open", true);
        else panel->snap(false);
    }
}
