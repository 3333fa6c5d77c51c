#pragma once

class DeploymentSettings;

// The settings of the random matchmaking screens and their waiting room, all in one place.
struct DelayStartSettings {
    // Sent to the room service: players meet only players of the same version.
    int gameVersion = 1;
    // Players of a room this phone creates; a match is for two.
    int roomSize = 2;
    // Fewest players with which the not-full countdown runs.
    int minPlayersToStart = 2;
    // Start of the not-full countdown, in seconds.
    float maxWaitTime = 10;
    // Start of the full-room countdown, in seconds.
    float maxFullRoomWaitTime = 5;
    // The pause before the first new try when creating a random room fails; each further
    // failure doubles it, up to the longest pause.
    float firstCreateRetryPause = 0.1f;
    float longestCreateRetryPause = 2;

    // The shipped values, with the game version of the deployment (rooms.gameVersion).
    static DelayStartSettings forDeployment(const DeploymentSettings& deployment);
};
