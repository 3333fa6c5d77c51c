/*
 * Copies the shared text to SDL's clipboard and returns a message for either outcome; SDL's own
 * reason for a failure goes to the log alone.
 */
#include "platform/sdl/ClipboardShareSheet.h"

#include <SDL.h>

#include "platform/device/Log.h"

ShareResult ClipboardShareSheet::share(const ShareText& content)
{
    if (SDL_SetClipboardText(content.text.c_str()) != 0) {
        m_log.error(std::string("share: the clipboard refused the text: ") + SDL_GetError());
        return {false, "Could not copy the invitation"};
    }
    m_log.info("share: invitation copied to the clipboard");
    return {true, "Invitation copied - paste it to your friend"};
}
