#pragma once

// Names shared by everything that talks to the game back-end.
struct Constants {
    // The statistic that carries the player's best score and orders the leaderboard.
    static constexpr const char* LeaderboardName = "Default";
};
