#pragma once
#include <vector>

#include "platform/share/AndroidShareIntent.h"
#include "platform/share/ShareSheet.h"

// The share sheet of headless runs and tests: keeps every share, with the intent a phone
// would have sent, and answers with a notice as the desktop does.
class RecordingShareSheet : public ShareSheet {
public:
    ShareResult share(const ShareText& content) override
    {
        shared.push_back(content);
        intents.push_back(AndroidShareIntent::plainText(content));
        return {true, "Invitation ready to send"};
    }
    std::vector<ShareText> shared;
    std::vector<AndroidShareIntent> intents;
};
