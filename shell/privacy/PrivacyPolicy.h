#pragma once
#include "platform/engine/Component.h"

// The privacy page's ways back to the main menu: its back button, and on a phone the back key.
class PrivacyPolicy : public Component {
public:
    void update() override;
    void OnClickBack();
};
