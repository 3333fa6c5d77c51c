#pragma once
#include "platform/share/ShareSheet.h"

class Log;

// The desktop's share: the text goes onto the clipboard and the screen says so, for the
// player to paste into a message.
class ClipboardShareSheet : public ShareSheet {
public:
    explicit ClipboardShareSheet(Log& log) : m_log(log) {}
    ShareResult share(const ShareText& content) override;

private:
    Log& m_log;
};
