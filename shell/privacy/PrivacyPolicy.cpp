#include "shell/privacy/PrivacyPolicy.h"

#include "common/BackKey.h"
#include "platform/engine/Engine.h"

void PrivacyPolicy::update()
{
    leaveOnBackKey(*this, "MainMenu");
}

void PrivacyPolicy::OnClickBack()
{
    engine().loadScene("MainMenu");
}
