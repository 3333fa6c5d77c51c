/*
 * Goes to the main menu, at once when already logged on or when the guest button is clicked.
 */
#include "social/LoginHandler.h"

#include "platform/engine/Engine.h"
#include "social/FacebookAndPlayFabManager.h"

void LoginHandler::start()
{
    if (FacebookAndPlayFabManager::Instance(engine()).IsLoggedOnFacebook) engine().loadScene("MainMenu");
}

void LoginHandler::ClickPlayAsGuest()
{
    engine().loadScene("MainMenu");
}
