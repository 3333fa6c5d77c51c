#pragma once
#include <string>

// What a person needs to approve a login for this device: the code to type and where to
// type it. The game shows both in a popup while it waits.
struct DeviceLoginPrompt {
    std::string userCode;
    std::string verificationUrl;
    // Seconds until the code expires.
    int expiresInSeconds = 0;
};
