/*
 * Turns a ShareText into a plain-text send intent with fixed fields; an empty subject still gets
 * its own extra.
 */
#include "platform/share/AndroidShareIntent.h"

AndroidShareIntent AndroidShareIntent::plainText(const ShareText& content)
{
    AndroidShareIntent intent;
    intent.intentClass = "android.content.Intent";
    intent.action = "ACTION_SEND";
    intent.type = "text/plain";
    intent.extras = {{"EXTRA_SUBJECT", content.subject}, {"EXTRA_TEXT", content.text}};
    intent.chooserTitle = "Share Via";
    return intent;
}
