/*
 * Copies the deployment's promotion addresses into Constant as they stand, empty ones included;
 * callers check before opening one.
 */
#include "shell/ExitSceneAddresses.h"

#include "platform/settings/DeploymentSettings.h"
#include "shell/Constant.h"

void fillConstantAddresses(const DeploymentSettings& deployment)
{
    Constant::EXIT_URL = deployment.exitUrl;
    Constant::OFFLINE_EXIT_URL = deployment.offlineExitUrl;
    Constant::SPLASH_URL = deployment.splashUrl;
    Constant::OFFLINE_SPLASH_URL = deployment.offlineSplashUrl;
}
