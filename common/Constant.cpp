/*
 * Copies four promotion addresses into a fresh Constant by value, so it stays valid after the
 * settings object is gone.
 */
#include "common/Constant.h"

#include "platform/settings/DeploymentSettings.h"

Constant Constant::fromDeployment(const DeploymentSettings& deployment)
{
    Constant c;
    c.EXIT_URL = deployment.exitUrl;
    c.OFFLINE_EXIT_URL = deployment.offlineExitUrl;
    c.SPLASH_URL = deployment.splashUrl;
    c.OFFLINE_SPLASH_URL = deployment.offlineSplashUrl;
    return c;
}
