#pragma once
#include <string>

class DeploymentSettings;

// The app's switches and addresses for the whole run. The sound switches are set by the
// main menu and asked by every sound the game plays; the addresses come from the
// deployment settings and are read by the screens that promote other apps.
struct Constant {
    // The menu music may play.
    bool Music = false;
    // Sound effects may play.
    bool Sound = false;
    // The promotion text the exit screen shows: picture address, "&", click target.
    std::string EXIT_URL;
    // The promoted store page opened while no promotion picture has arrived; the main
    // menu's "more" control opens it too.
    std::string OFFLINE_EXIT_URL;
    // A second promotion text of the same kind, and its store page.
    std::string SPLASH_URL;
    std::string OFFLINE_SPLASH_URL;

    // The switches off and the deployment's promotion addresses in place.
    static Constant fromDeployment(const DeploymentSettings& deployment);
};
