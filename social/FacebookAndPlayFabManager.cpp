#include "social/FacebookAndPlayFabManager.h"

#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/settings/DeploymentSettings.h"

FacebookAndPlayFabManager::~FacebookAndPlayFabManager()
{
    if (_instance == this) _instance = nullptr;
}

FacebookAndPlayFabManager& FacebookAndPlayFabManager::Instance(Engine& engine)
{
    if (_instance) return *_instance;
    if (auto* found = engine.findPersistent<FacebookAndPlayFabManager>(); found && found->enabled()) {
        _instance = found;
        return *found;
    }
    return engine.addPersistent<FacebookAndPlayFabManager>();
}

void FacebookAndPlayFabManager::awake()
{
    // Only the first manager speaks for the player; a later one stays out of the way.
    if (_instance && _instance != this) {
        setEnabled(false);
        return;
    }
    _instance = this;
    if (const DeploymentSettings* d = services().deployment) PlayFabTitleId = d->backendTitleId;
}

void FacebookAndPlayFabManager::UpdateStat(const std::string& name, int value, std::function<void()> success)
{
    Log* log = services().log;
    if (!IsLoggedOnPlayFab) {
        if (log) log->error("ScoreDeck.UpdateStat => Not logged on PlayFab!");
        return;
    }
    // Nothing can mark the player logged on without a back-end client; if something did,
    // the score still has nowhere to go.
    (void)success;
    if (log)
        log->error("ScoreDeck.UpdateStat => no game back-end in this build (Statistic '" + name + "', value " +
                   std::to_string(value) + ")");
}

void FacebookAndPlayFabManager::LogOnFacebook(std::function<void()>, std::function<void(const std::string&)> error)
{
    const std::string why = "no social network client in this build; playing as a guest";
    if (Log* log = services().log) log->error("ScoreDeck.LogOnFacebook => " + why);
    if (error) error(why);
}

void FacebookAndPlayFabManager::ShareOnFacebook(std::function<void()>, std::function<void(const std::string&)> error)
{
    // Only a logged-on player can share; this build never logs on.
    (void)error;
    if (Log* log = services().log) log->info("ScoreDeck.ShareOnFacebook => Not logged on Facebook!");
}

void FacebookAndPlayFabManager::LogOutFacebook()
{
    IsLoggedOnPlayFab = false;
    IsLoggedOnFacebook = false;
    FacebookUserName.clear();
    FacebookUserPictureSprite.reset();
    if (Log* log = services().log) log->info("ScoreDeck.LogOutFacebook => logged out");
}
