#pragma once

class FacebookAndPlayFabManager;
class Scene;
class SoundManager;

// Lays out the privacy page "PrivacyPolicy": the policy in a scrolling card and a back button.
void buildPrivacyPolicy(Scene& scene, SoundManager& sound, FacebookAndPlayFabManager& social);
