/*
 * Fills in the result screen when it starts: the stored "Version" setting picks the online or the
 * offline record, a forfeit is applied to it, and the two scores decide between the win and the
 * lose picture. Both records are static and outlive the scene, so the way back to the menu goes
 * through Reset(), which empties them.
 */
#include "core/GameOver.h"

#include <string>

#include "core/Tavo_Array.h"
#include "online/Tavo_Array_Multiplayer.h"
#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"
#include "social/FacebookAndPlayFabManager.h"

namespace {

// The back-end statistic that carries the best score and orders the leaderboards.
constexpr const char* kBestScoreStatistic = "Default";

// Works for either record because both use the same member names. Nothing but the grids and scores
// is cleared.
template <class Record>
void clearRecord()
{
    for (auto& row : Record::Box)
        for (auto& v : row) v = 0;
    for (auto& row : Record::LineH)
        for (auto& v : row) v = 0;
    for (auto& row : Record::LineV)
        for (auto& v : row) v = 0;
    Record::score1 = 0;
    Record::score2 = 0;
}

}  // namespace

void GameOver::start()
{
    if (mParticle) mParticle->setActive(false);

    SettingsStore& settings = *services().settings;
    const int version = settings.getInt("Version");
    // Pointers rather than copies, so the forfeit below changes the record itself.
    int* score1 = nullptr;
    int* score2 = nullptr;
    if (version == 1) {
        score1 = &Tavo_Array_Multiplayer::score1;
        score2 = &Tavo_Array_Multiplayer::score2;
    } else if (version == 2) {
        score1 = &Tavo_Array::score1;
        score2 = &Tavo_Array::score2;
    } else {
        // With another version value, scores and win or lose pictures stay as the scene laid them
        // out.
        return;
    }

    // A player who left forfeits the points.
    if (settings.getInt("LeaveRoom") == 1) *score1 = 0;

    if (mYourScore) mYourScore->text = std::to_string(*score1);
    if (mOppScore) mOppScore->text = std::to_string(*score2);

    // Compared after the forfeit: leaving at 8 to 5 is judged as 0 to 5, a loss.
    if (*score1 > *score2) {
        // Only a win that beats the stored best counts: with 9 stored, winning with 9 posts
        // nothing, while 10 is saved and posted.
        if (settings.getInt("HScore") < *score1) {
            settings.setInt("HScore", *score1);
            FacebookAndPlayFabManager::Instance(engine()).UpdateStat(kBestScoreStatistic, *score1);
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

void GameOver::Reset()
{
    clearRecord<Tavo_Array>();
    clearRecord<Tavo_Array_Multiplayer>();
    Tavo_Array_Multiplayer::isFirst = false;
    Tavo_Array_Multiplayer::Pid.clear();
    Tavo_Array_Multiplayer::oppId.clear();
}

void GameOver::goToMenu()
{
    Reset();
    engine().loadScene("MainMenu");
    if (SoundManager::instance) SoundManager::instance->ClickSound();
}

void GameOver::goToRate()
{
    const std::string& address = services().deployment->storeUrl;
    if (address.empty())
        services().log->error("GameOver: no store page to rate the game on; the deployment setting store.gameUrl is empty");
    else
        services().device->openUrl(address);
    if (SoundManager::instance) SoundManager::instance->ClickSound();
}
