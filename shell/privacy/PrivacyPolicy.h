#pragma once
#include "platform/engine/Component.h"

class FacebookAndPlayFabManager;
class Node;
class SoundManager;

// The privacy page's ways back to the main menu: its back button, and the back key (Escape on
// the desktop); and the log-out the page promises, shown while the player is logged in.
class PrivacyPolicy : public Component {
public:
    // sound, social: the world's sound player and social manager.
    PrivacyPolicy(SoundManager& sound, FacebookAndPlayFabManager& social) : m_sound(sound), m_social(social) {}

    Node* mLogout = nullptr;
    // Makes room for the log-out beside it.
    Node* mBack = nullptr;

    void update() override;
    // update() only mirrors the login state and answers the back key: input and network
    // answers change those, and the engine runs a frame after each of them.
    bool needsFrames() const override { return false; }
    void OnClickBack();
    void Logout();

private:
    SoundManager& m_sound;
    FacebookAndPlayFabManager& m_social;
};
