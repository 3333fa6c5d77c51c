#pragma once

class FacebookAndPlayFabManager;
class Scene;
class SoundManager;

// Lays out the leaderboard screen "Leaderboard": the friends and global tabs over the
// filter, the scrolling rows, the own-row shortcut, share and back.
void buildLeaderboard(Scene& scene, SoundManager& sound, FacebookAndPlayFabManager& social);
