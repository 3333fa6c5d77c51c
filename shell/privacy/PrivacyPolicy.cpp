/*
 * Keeps the privacy page's buttons in step with the login state and leads back to the main menu.
 */
#include "shell/privacy/PrivacyPolicy.h"

#include "common/BackKey.h"
#include "common/FacebookAndPlayFabManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Node.h"

void PrivacyPolicy::update()
{
    const bool loggedIn = m_social.IsLoggedOnFacebook;
    if (mLogout && mLogout->active() != loggedIn) {
        mLogout->setActive(loggedIn);
        // Back stands in the centre unless the log-out button needs room beside it.
        if (mBack) mBack->position.x = loggedIn ? -190.f : 0.f;
    }
    leaveOnBackKey(*this, "MainMenu", m_sound);
}

void PrivacyPolicy::Logout()
{
    m_social.LogOutFacebook();
}

void PrivacyPolicy::OnClickBack()
{
    engine().loadScene("MainMenu");
}
