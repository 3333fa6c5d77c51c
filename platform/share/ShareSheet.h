#pragma once
#include <string>

// A text the player hands to another app: an invitation with a room code and the store link.
struct ShareText {
    std::string subject;  // may be empty
    std::string text;
};

// What became of a share: whether it went anywhere, and a line the screen shows the player
// when the platform does not show anything itself (the desktop's clipboard notice).
struct ShareResult {
    bool ok = false;
    std::string notice;  // empty when the platform's own sheet is on screen
};

// The device's way to send a text to another app: the share sheet on a phone, the clipboard
// on the desktop.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // Called by a screen's share control; returns at once.
    virtual ShareResult share(const ShareText& content) = 0;
};
