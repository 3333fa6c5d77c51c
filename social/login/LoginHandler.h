#pragma once
#include "platform/engine/Component.h"

// The login screen's way on without the social network: the guest button, and the skip
// straight to the main menu for a player who is already logged on.
class LoginHandler : public Component {
public:
    void start() override;
    void ClickPlayAsGuest();
};
