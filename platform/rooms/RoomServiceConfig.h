#pragma once
#include <string>

// Where the room service runs and who this build is: the deployment's connection settings.
struct RoomServiceConfig {
    std::string url;          // ws://host:port/ or wss://host:port/
    std::string region;       // the region code this build expects; empty accepts any
    std::string gameVersion;  // used when the game has not called setGameVersion
    std::string caFile;       // for wss: extra certificate authority file (PEM); empty uses the system's
    double welcomeTimeoutSeconds = 10;  // after the upgrade, how long the server may take to welcome us
};
