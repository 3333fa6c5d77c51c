/*
 * Asks the promotion loader for its picture until one has been put on the screen, and turns the
 * exit screen's controls and back key into engine or device calls. start tries once but leaves
 * isClick false; the first update that finds a picture sets it, which ends the asking.
 */
#include "shell/exit/AddScript.h"

#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/device/UrlPolicy.h"
#include "platform/engine/Engine.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/exit/ReadTextExit.h"

void AddScript::start()
{
    if (mLoadExit && mImg)
        if (PicturePtr picture = mLoadExit->LoadImage()) mImg->setPicture(picture);
    isClick = false;
}

void AddScript::update()
{
    // Handled before the early return below, so the back key still works once the picture is shown
    // or when no loader is set.
    if (engine().takeBackPress()) {
        BackMe();
        return;
    }
    if (!mLoadExit || !mImg || isClick) return;
    if (PicturePtr picture = mLoadExit->LoadImage()) {
        mImg->setPicture(picture);
        isClick = true;
    }
}

void AddScript::ExitMe()
{
    services().log->info("AddScript: quitting");
    services().device->quit();
}

// mMessage may be null; a failure then shows nothing on the screen.
void AddScript::RateUs()
{
    const std::string& url = services().deployment->storeUrl;
    if (!isOpenableUrl(url)) {
        services().log->error("AddScript: the store page '" + urlForLog(url) +
                              "' is not an http or https address; nothing opened");
        if (mMessage) mMessage->text = "This game has no store page to open.";
        return;
    }
    if (!services().device->openUrl(url) && mMessage) mMessage->text = "The store page could not be opened.";
}

void AddScript::BackMe()
{
    engine().loadScene("MainMenu");
}
