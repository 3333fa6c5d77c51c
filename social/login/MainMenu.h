#pragma once
#include "platform/engine/Component.h"

class FacebookAndPlayFabManager;
class Interstitial;
class Node;
class Panel;
class Text;

// The social network login of the login screen (and of the main menu, which asks for it
// when a logged-out player wants to share or see the leaderboard): automatic login for a
// returning player, the no-connection popup, log-out and posting a typed score.
class MainMenu : public Component {
public:
    // How long the login waits for the player's picture, which comes only after the back-end
    // login, before it goes on to the main menu with the name alone.
    static constexpr double kPictureTimeout = 20.0;

    // social: the world's social manager.
    explicit MainMenu(FacebookAndPlayFabManager& social) : m_social(social) {}

    Node* mLoadingObj = nullptr;
    Panel* mInternetPopup = nullptr;
    Interstitial* mIntersitital = nullptr;
    // The login code popup (login for devices) and its texts; a line under the buttons that
    // says why a login did not happen.
    Panel* mLoginPopup = nullptr;
    Text* mLoginCode = nullptr;
    Text* mLoginAddress = nullptr;
    Text* mLoginMessage = nullptr;
    // Shown only while the player is logged on to the social network.
    Node* mLogoutButton = nullptr;

    void start() override;
    void update() override;
    // update() only mirrors the social manager's state, which input, network answers and
    // timed sequences change; the engine runs a frame after each of them.
    bool needsFrames() const override { return false; }
    void LoginWithFacebook();
    void Retry();
    void PlayOffline();
    void Logout();
    // The login popup's buttons.
    void OpenLoginPage();
    void CancelLogin();
    // Posts the whole number shown in scoreText as the player's best score.
    void PostScoreOnPlayFab(const Text& scoreText);

    Sequence Login();
    Sequence GetUserNameRoutine();
    Sequence GetUserPictureRoutine();

private:
    FacebookAndPlayFabManager& m_social;
};
