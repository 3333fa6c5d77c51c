#pragma once
#include "platform/engine/Component.h"

// The privacy page's ways back to the main menu: its back button, and the back key (Escape on
// the desktop).
class PrivacyPolicy : public Component {
public:
    void update() override;
    void OnClickBack();
};
