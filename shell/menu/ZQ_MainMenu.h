#pragma once
#include "platform/engine/Component.h"

struct Constant;
class FacebookAndPlayFabManager;
class SoundManager;
struct Tavo_Array_Multiplayer;
class Image;
class MainMenu;
class Node;
class Panel;
class Text;

// The main menu: sound switch, the player's name and picture, help, rating, sharing, the
// promotion link, the way to the privacy page, the leaderboard, the exit screen and play.
class ZQ_MainMenu : public Component {
public:
    // sound and social: the world's sound player and social manager.
    ZQ_MainMenu(Constant& constant, Tavo_Array_Multiplayer& online, SoundManager& sound,
                FacebookAndPlayFabManager& social)
        : m_constant(constant), m_online(online), m_sound(sound), m_social(social)
    {
    }

    Image* profile_bg = nullptr;
    Node* mSoundOn = nullptr;
    Node* mSoundOff = nullptr;
    Text* fbId = nullptr;
    MainMenu* fbMenu = nullptr;
    Node* mHelp = nullptr;
    Panel* mInternetPop = nullptr;
    // The menu's line for what a control could not do.
    Text* mMessage = nullptr;

    void start() override;
    // The back key: with no popup open (a popup takes the key first and closes), the exit
    // screen, as a phone's back key leaves an app. Only input wakes it.
    void update() override;
    bool needsFrames() const override { return false; }

    void onClickPlay();
    void onClickRate();
    void onClickMore();
    void onClickHelp();
    void backClick();
    void onClickShare();
    void Retry();
    void PlayOffline();
    void onClickExit();
    void onClickSound();
    void onClickPrivacy();
    void onClickHighScore();

    Sequence playBt();

private:
    void showSound(bool on);
    void openAddress(const std::string& url, const std::string& what);
    void say(const std::string& text);

    Constant& m_constant;
    Tavo_Array_Multiplayer& m_online;
    SoundManager& m_sound;
    FacebookAndPlayFabManager& m_social;
};
