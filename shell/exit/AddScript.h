#pragma once
#include "platform/engine/Component.h"

class Image;
class Text;
class ReadTextExit;

// Puts the fetched promotion picture on the exit screen, and carries the screen's quit,
// rate and back controls.
class AddScript : public Component {
public:
    // The screen's promotion loader.
    ReadTextExit* mLoadExit = nullptr;
    // The screen image that shows the promotion picture.
    Image* mImg = nullptr;
    // The loaded picture has been put on mImg.
    bool isClick = false;
    // The line that says when a control could not open its page.
    Text* mMessage = nullptr;

    // When the screen starts: shows the picture if it is already there.
    void start() override;
    // Every frame: shows the picture once it has arrived, and answers the back key (to
    // the main menu, as the back control). Both come with a frame of their own (a network
    // answer, a key), so a screen with nothing arriving runs no frames.
    void update() override;
    bool needsFrames() const override { return false; }

    // The quit control: ends the app at once.
    void ExitMe();
    // The rate control: opens this game's store page.
    void RateUs();
    // The back control: returns to the main menu.
    void BackMe();
};
