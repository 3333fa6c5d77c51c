/*
 * Takes the default settings and replaces only the game version with the deployment's.
 */
#include "matchmaking/random/DelayStartSettings.h"

#include "platform/settings/DeploymentSettings.h"

DelayStartSettings DelayStartSettings::forDeployment(const DeploymentSettings& deployment)
{
    DelayStartSettings s;
    s.gameVersion = deployment.roomGameVersion;
    return s;
}
