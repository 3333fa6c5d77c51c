#include "common/FacebookAndPlayFabManager.h"

#include "platform/device/Log.h"
#include "platform/device/NullLog.h"
#include "platform/settings/DeploymentSettings.h"

FacebookAndPlayFabManager::FacebookAndPlayFabManager(Log& log, const DeploymentSettings& deployment)
    : PlayFabTitleId(deployment.backendTitleId), m_log(log)
{
}

FacebookAndPlayFabManager::~FacebookAndPlayFabManager()
{
    if (_instance == this) _instance = &loggedOut();
}

FacebookAndPlayFabManager& FacebookAndPlayFabManager::loggedOut()
{
    static const DeploymentSettings none;
    static FacebookAndPlayFabManager manager(NullLog::instance(), none);
    return manager;
}

void FacebookAndPlayFabManager::UpdateStat(const std::string& name, int value, std::function<void()> success)
{
    if (!IsLoggedOnPlayFab) {
        m_log.error("ScoreDeck.UpdateStat => Not logged on PlayFab!");
        return;
    }
    // Nothing can mark the player logged on without a back-end client; if something did,
    // the score still has nowhere to go.
    (void)success;
    m_log.error("ScoreDeck.UpdateStat => no game back-end in this build (Statistic '" + name + "', value " +
                   std::to_string(value) + ")");
}

void FacebookAndPlayFabManager::LogOnFacebook(std::function<void()>, std::function<void(const std::string&)> error)
{
    const std::string why = "no social network client in this build; playing as a guest";
    m_log.error("ScoreDeck.LogOnFacebook => " + why);
    if (error) error(why);
}

void FacebookAndPlayFabManager::ShareOnFacebook(std::function<void()>, std::function<void(const std::string&)> error)
{
    // Only a logged-on player can share; this build never logs on.
    (void)error;
    m_log.info("ScoreDeck.ShareOnFacebook => Not logged on Facebook!");
}

void FacebookAndPlayFabManager::LogOutFacebook()
{
    IsLoggedOnPlayFab = false;
    IsLoggedOnFacebook = false;
    FacebookUserName.clear();
    FacebookUserPictureSprite.reset();
    m_log.info("ScoreDeck.LogOutFacebook => logged out");
}
