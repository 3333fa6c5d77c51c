#include "core/result/GameOver.h"

#include <string>

#include "common/SettingKeys.h"
#include "core/board/BoardRules.h"
#include "core/board/MatchRecords.h"
#include "core/result/MatchEndReason.h"
#include "core/result/TwoPlayerResult.h"
#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "common/SoundManager.h"
#include "common/FacebookAndPlayFabManager.h"

namespace {

// The back-end statistic that carries the best score and orders the leaderboards.
constexpr const char* kBestScoreStatistic = "Default";

}  // namespace

void GameOver::start()
{
    if (mParticle) mParticle->setActive(false);

    SettingsStore& settings = *services().settings;
    // Read once, whatever the result: a reason never carries over to a later match.
    const MatchEndReason reason = takeMatchEnd(settings);
    const char* why = matchEndLine(reason);
    if (mEndReason) {
        mEndReason->text = why;
        mEndReason->setActive(*why != '\0');
    }
    const int version = settings.getInt(SettingKeys::Version);
    // Two people on one phone: the winner by name, and no best score for either.
    if (version == 2 && settings.getInt(SettingKeys::Multi) == twoPlayers::kMode) {
        twoPlayers::showResult(ui(), settings, m_records.offline, reason);
        return;
    }
    int* score1 = nullptr;
    int* score2 = nullptr;
    bool assisted = false;
    if (version == 1) {
        score1 = &m_records.online.score1;
        score2 = &m_records.online.score2;
    } else if (version == 2) {
        score1 = &m_records.offline.score1;
        score2 = &m_records.offline.score2;
        assisted = m_records.offline.assisted;
    } else {
        return;
    }

    // A player who left forfeits the points.
    if (settings.getInt(SettingKeys::LeaveRoom) == 1) *score1 = 0;

    if (mYourScore) mYourScore->text = std::to_string(*score1);
    if (mOppScore) mOppScore->text = std::to_string(*score2);

    // Online, a player who stays wins against one who left or ran out of time, whatever the
    // scores; offline (and online on a full board) the higher score wins.
    const bool won = version == 1 ? wonOnline(m_records.online) : *score1 > *score2;
    if (won) {
        // A match won with a hint or an undo keeps no best score.
        if (!assisted && settings.getInt(SettingKeys::HScore) < *score1) {
            settings.setInt(SettingKeys::HScore, *score1);
            m_social.UpdateStat(kBestScoreStatistic, *score1);
        }
        if (mWin) mWin->setActive(true);
        if (mLose) mLose->setActive(false);
        if (mParticle) mParticle->setActive(true);
    } else {
        // A tie counts as a loss.
        if (mWin) mWin->setActive(false);
        if (mLose) mLose->setActive(true);
    }
}

void GameOver::update()
{
    if (engine().takeBackPress()) goToMenu();
}

void GameOver::Reset()
{
    clearMatch(m_records.offline);
    clearMatch(m_records.online);
    // clearMatch is called for both records; these fields exist for the online match, so they are
    // reset separately.
    m_records.online.isFirst = false;
    m_records.online.Pid.clear();
    m_records.online.oppId.clear();
}

void GameOver::goToMenu()
{
    Reset();
    engine().loadScene("MainMenu");
    m_sound.ClickSound();
}

void GameOver::goToReview()
{
    // The match just ended is the newest on the list; the review leads back to the menu.
    m_records.history.reviewIndex = 0;
    m_records.history.reviewBack = "MainMenu";
    Reset();
    engine().loadScene("Review");
    m_sound.ClickSound();
}

void GameOver::goToRate()
{
    const std::string& address = services().deployment->storeUrl;
    if (address.empty()) {
        services().log->error("GameOver: no store page to rate the game on; the deployment setting store.gameUrl is empty");
        if (mRateMessage) mRateMessage->text = "This game has no store page to open.";
    } else if (!services().device->openUrl(address) && mRateMessage) {
        mRateMessage->text = "The store page could not be opened.";
    }
    m_sound.ClickSound();
}
