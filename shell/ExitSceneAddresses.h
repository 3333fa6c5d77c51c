#pragma once

class DeploymentSettings;

// Called once at start-up, before any screen: copies the deployment's promotion addresses
// into Constant.
void fillConstantAddresses(const DeploymentSettings& deployment);
