#pragma once
#include "platform/engine/Component.h"

class FacebookAndPlayFabManager;
class Image;
class Panel;
class SoundManager;
class Text;

// The mode selection: offline against the computer, a random opponent, a friend's private
// room (create or join), with the no-connection popup for the online modes.
class GameSelectionHandler : public Component {
public:
    // sound, social: the world's sound player and social manager (for the player's picture).
    GameSelectionHandler(SoundManager& sound, FacebookAndPlayFabManager& social) : m_sound(sound), m_social(social) {}

    Text* name_txt = nullptr;
    Image* photo_img = nullptr;
    Panel* mInternetPopup = nullptr;

    void start() override;
    void update() override;
    // update() only answers the back key, which is input.
    bool needsFrames() const override { return false; }

    void MultiPlayerClick();
    void FirendsClick();
    void OfflineClick();
    void onCreateClick();
    void onJoinClick();
    void Retry();
    void PlayOffline();
    void backClick();

private:
    void goOnline(const char* screen);
    void click();
    void stopMusic();

    SoundManager& m_sound;
    FacebookAndPlayFabManager& m_social;
};
