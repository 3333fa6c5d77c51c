#pragma once
#include <string>

// The app's process-wide switches and addresses. The sound switches are set by the main
// menu and asked by every sound the game plays; the addresses are filled from the
// deployment settings when the program starts (fillConstantAddresses) and read by the
// screens that promote other apps.
struct Constant {
    // The menu music may play.
    static inline bool Music = false;
    // Sound effects may play.
    static inline bool Sound = false;
    // The promotion text the exit screen shows: picture address, "&", click target.
    static inline std::string EXIT_URL;
    // The promoted store page opened while no promotion picture has arrived; the main
    // menu's "more" control opens it too.
    static inline std::string OFFLINE_EXIT_URL;
    // A second promotion text of the same kind, and its store page.
    static inline std::string SPLASH_URL;
    static inline std::string OFFLINE_SPLASH_URL;
};
