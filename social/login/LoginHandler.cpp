/*
 * Loads the main menu, at start for a logged-on player or on a guest's click.
 */
#include "social/login/LoginHandler.h"

#include "platform/engine/Engine.h"
#include "common/FacebookAndPlayFabManager.h"

void LoginHandler::start()
{
    if (m_social.IsLoggedOnFacebook) engine().loadScene("MainMenu");
}

void LoginHandler::ClickPlayAsGuest()
{
    engine().loadScene("MainMenu");
}
