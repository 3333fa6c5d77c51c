#pragma once
#include <string>

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// The phone (or desktop) the game runs on.
class Device {
public:
    virtual ~Device() = default;
    // "Android", "Linux", ... as the game's platform checks expect.
    virtual std::string platformName() const = 0;
    // True while the device back key (Escape on the desktop) is held down.
    virtual bool isBackKeyHeld() const = 0;
    // The acceleration vector in units of g; a phone lying flat reads (0, 0, -1).
    virtual Vec3 acceleration() const = 0;
    // Whether the internet looks reachable right now.
    virtual bool isInternetReachable() const = 0;
    // Opens an address in the browser or store app. Only http and https are opened;
    // anything else is logged and refused. Returns whether it was handed on.
    virtual bool openUrl(const std::string& url) = 0;
    // Asks the app to close at the end of the frame.
    virtual void quit() = 0;
    virtual bool quitRequested() const = 0;
};
