#include "online/rematch/StandInRematch.h"

#include <algorithm>
#include <cmath>

#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "core/board/BoardRules.h"
#include "core/board/MatchRecords.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameTime.h"
#include "platform/engine/Random.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace {

// How often (in percent) the computer wants another match, after it lost and after it won.
constexpr int kWantsAfterLoss = 85;
constexpr int kWantsAfterWin = 60;
constexpr float kMenuBeside = 200;

}  // namespace

void StandInRematch::start()
{
    SettingsStore& settings = *services().settings;
    // Only the stand-in's match, finished on the board: a player who left is not asked back.
    if (settings.getInt(SettingKeys::Version) != 2 || settings.getInt(SettingKeys::Multi) != 1 ||
        settings.getInt(SettingKeys::LeaveRoom) != 0) {
        if (settings.getInt(SettingKeys::Version) == 2) forget();
        return;
    }
    const Tavo_Array& match = m_records.offline;
    const bool computerLost = match.score1 > match.score2;
    m_wants = random().range(0, 100) < (computerLost ? kWantsAfterLoss : kWantsAfterWin);
    // A person takes a few seconds to look at the scores before answering either way.
    m_answerAt = m_wants ? random().range(2.5f, 9.f) : random().range(4.f, 13.f);
    m_open = true;
    if (mMenu) m_menuAt = mMenu->position;
    show();
}

void StandInRematch::askRematch()
{
    if (!m_open || m_mine || m_clock >= kOfferSeconds) return;
    m_sound.ClickSound();
    m_mine = true;
    // Asked, the computer answers soon, as a person who was about to would.
    if (m_wants && !m_theirs) m_answerAt = std::min(m_answerAt, m_clock + random().range(1.2f, 3.5f));
    show();
}

void StandInRematch::update()
{
    if (!m_open) return;
    m_clock += time().unscaledDeltaTime;
    if (m_clock >= m_answerAt) {
        if (!m_wants) return close("Your opponent left.");
        m_theirs = true;
    }
    if (m_mine && m_theirs) {
        m_open = false;
        Tavo_Array_Multiplayer& online = m_records.online;
        ++online.matchesInRoom;
        online.firstTurn = otherSide(online.firstTurn);
        clearMatch(m_records.offline);
        services().log->info("StandInRematch: both asked; the rematch against the same guest starts");
        if (mStatus) mStatus->text = "Here we go again!";
        if (mRematch) mRematch->setActive(false);
        engine().loadScene("SampleScene");
        return;
    }
    if (m_clock >= kOfferSeconds) return close("Time's up: no rematch.");
    show();
}

void StandInRematch::forget()
{
    m_records.online.matchesInRoom = 0;
    m_records.online.firstTurn = PlayerTurn::player1;
    m_records.online.standInName.clear();
}

void StandInRematch::close(const char* why)
{
    m_open = false;
    forget();
    if (mStatus) {
        mStatus->text = why;
        mStatus->setActive(true);
    }
    if (mRematch) mRematch->setActive(false);
    if (mMenu) mMenu->position = m_menuAt;
}

void StandInRematch::onDestroy()
{
    // The player left an open offer (menu, back key): the next match is a new one.
    if (m_open) forget();
}

void StandInRematch::show()
{
    const float left = kOfferSeconds - m_clock;
    const std::string seconds = std::to_string(left > 0 ? static_cast<int>(std::ceil(left)) : 0) + " s";
    std::string says;
    if (m_theirs) says = "Your opponent wants a rematch! " + seconds;
    else if (m_mine) says = "Waiting for your opponent... " + seconds;
    else says = "Play again? " + seconds;
    if (mStatus) {
        if (mStatus->text != says) mStatus->text = says;
        if (!mStatus->active()) mStatus->setActive(true);
    }
    if (mMenu && mMenu->position.x != kMenuBeside) mMenu->position.x = kMenuBeside;
    if (mRematch) {
        if (!mRematch->active()) mRematch->setActive(true);
        if (!m_picture) m_picture = mRematch->picture();
        const PicturePtr& face = m_mine && mAskedPicture ? mAskedPicture : m_picture;
        if (mRematch->picture() != face) mRematch->setPicture(face);
        mRematch->interactable = !m_mine;
        const char* label = m_mine ? "Asked" : "Rematch";
        if (mRematch->label != label) mRematch->label = label;
    }
}

void StandInRematchStart::start()
{
    if (services().settings->getInt(SettingKeys::Multi) != 1) return;
    Tavo_Array_Multiplayer& online = m_records.online;
    Text* name = ui().findAs<Text>("OppName");
    if (online.matchesInRoom < 1) {
        // The first match against this guest: its name is kept for a rematch.
        online.standInName = name ? name->text : std::string();
        return;
    }
    if (name && !online.standInName.empty()) name->text = online.standInName;
    // Offline the person is player1 and the computer player2; they take turns to start.
    m_records.offline.mTurn = online.firstTurn;
}
