#pragma once
#include "platform/engine/Component.h"

class Interstitial;
class Node;
class Panel;
class Text;

// The social network login of the login screen (and of the main menu, which asks for it
// when a logged-out player wants to share or see the leaderboard): automatic login for a
// returning player, the no-connection popup, log-out and posting a typed score.
class MainMenu : public Component {
public:
    Node* mLoadingObj = nullptr;
    Panel* mInternetPopup = nullptr;
    Interstitial* mIntersitital = nullptr;

    void start() override;
    void LoginWithFacebook();
    void Retry();
    void PlayOffline();
    void Logout();
    // Posts the whole number shown in scoreText as the player's best score.
    void PostScoreOnPlayFab(const Text& scoreText);

    Sequence Login();
    Sequence GetUserNameRoutine();
    Sequence GetUserPictureRoutine();
};
