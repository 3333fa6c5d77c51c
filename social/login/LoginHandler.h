#pragma once
#include "platform/engine/Component.h"

class FacebookAndPlayFabManager;

// The login screen's way on without the social network: the guest button, and the skip
// straight to the main menu for a player who is already logged on.
class LoginHandler : public Component {
public:
    // social: the world's social manager.
    explicit LoginHandler(FacebookAndPlayFabManager& social) : m_social(social) {}

    void start() override;
    void ClickPlayAsGuest();

private:
    FacebookAndPlayFabManager& m_social;
};
