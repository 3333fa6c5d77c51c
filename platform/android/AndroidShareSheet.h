#pragma once
#include "platform/share/ShareSheet.h"

class Log;

// The phone's share sheet: the plain-text send intent, wrapped in a chooser and started
// from the app's current activity through JNI. Built only for Android.
class AndroidShareSheet : public ShareSheet {
public:
    explicit AndroidShareSheet(Log& log) : m_log(log) {}
    ShareResult share(const ShareText& content) override;

private:
    Log& m_log;
};
