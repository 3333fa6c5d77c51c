#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/share/ShareSheet.h"

// The plain-text send intent as data: what the Android bridge builds, field by field, from
// the class "android.content.Intent". Kept apart from the bridge so that it is built and
// checked on every platform.
struct AndroidShareIntent {
    std::string intentClass;   // "android.content.Intent"
    std::string action;        // the name of the Intent constant passed to setAction
    std::string type;          // passed to setType
    // putExtra calls in order: the name of the Intent constant, then the value.
    std::vector<std::pair<std::string, std::string>> extras;
    std::string chooserTitle;  // createChooser's title; the chooser is started by the activity

    // The intent for a plain-text share of content.
    static AndroidShareIntent plainText(const ShareText& content);
};
