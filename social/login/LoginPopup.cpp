/*
 * Builds the card with the login code and ties it to MainMenu. The address and code texts start
 * empty, because MainMenu::update fills them from the social manager's login prompt and also opens
 * and closes the panel. The controls just call MainMenu and leave the panel's state alone.
 */
#include "social/login/LoginPopup.h"

#include "common/MenuKit.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "social/login/MainMenu.h"

void addLoginPopup(Scene& scene, MainMenu& login)
{
    Node* card = nullptr;
    // popup() returns the panel and sets card to the node that takes the content, so card can be
    // used only after this call.
    Panel& p = menu::popup(scene, "LoginPopup", {640, 700}, card);
    auto& head = card->add<Text>("LoginTitle", "Log in with Facebook", 44);
    head.size = {580, 60};
    head.position = {0, -270};
    head.style.bold = true;
    head.style.colour = Color::rgb(0x24284e);
    auto& how = card->add<Text>("LoginHow", "On your phone or computer, open this address and type the code:", 28);
    how.size = {560, 90};
    how.position = {0, -185};
    how.style.wrap = true;
    how.style.colour = Color::rgb(0x4a5078);
    auto& address = card->add<Text>("LoginAddress", "", 30);
    address.size = {580, 50};
    address.position = {0, -110};
    address.style.colour = Color::rgb(0x2a5bd7);
    auto& code = card->add<Text>("LoginCode", "", 72);
    code.size = {560, 100};
    code.position = {0, -20};
    code.style.bold = true;
    code.style.colour = Color::rgb(0x24284e);
    auto& wait = card->add<Text>("LoginWait", "The game logs you in as soon as you approve.", 26);
    wait.size = {560, 40};
    wait.position = {0, 55};
    wait.style.colour = Color::rgb(0x4a5078);
    menu::pillButton(scene, *card, "OpenLoginPage", "Open the page", "menu/button_blue", {0, 150}, {420, 110}).onClick =
        [&login] { login.OpenLoginPage(); };
    menu::pillButton(scene, *card, "CancelLogin", "Cancel", "menu/button_green", {0, 270}, {420, 110}).onClick =
        [&login] { login.CancelLogin(); };

    // The back key cancels the login, as the cancel control does.
    p.onBack = [&login] { login.CancelLogin(); };
    // Until mLoginPopup is set, MainMenu::update returns before it touches the popup or its texts.
    login.mLoginPopup = &p;
    login.mLoginCode = &code;
    login.mLoginAddress = &address;
}
