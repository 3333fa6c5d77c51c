#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioPlayer.h"
#include "platform/engine/Component.h"

// The clip of every voice of the sound player, as a screen's layout chooses them.
struct SoundClips {
    std::string gameOver = "sfx/game_over";
    std::string drawLine = "sfx/draw_line";
    std::string crack = "sfx/crack";
    std::string blast = "sfx/blast";
    std::string powerUp = "sfx/power_up";
    std::string pointUp = "sfx/point_up";
    std::string popUp = "sfx/pop_up";
    std::string click = "sfx/click";
    std::string menuLoop = "music/menu_loop";
    std::string searching = "sfx/searching";
};

// The app's one sound player: a voice per effect and one for the menu music, alive across
// every screen. Effects play only while Constant::Sound is on, the music only while
// Constant::Music is on; stopping always works.
class SoundManager : public Component {
public:
    explicit SoundManager(SoundClips clips = {});
    ~SoundManager() override;

    // The first sound player that came to life; later ones stay silent.
    static inline SoundManager* instance = nullptr;
    // Gives the app its sound player unless it already has one; what every screen layout calls.
    static SoundManager& carry(Engine& engine, SoundClips clips = {});

    void awake() override;

    void GameOverSound();
    void ClickSound();
    void ClickDrawLine();
    void ClickCrackSound();
    void ClickBlastSound();
    void ClickPowerUp();
    void ClickPointUp();
    void ClickOnPopUp();
    void ClickOnSerching();
    void StopOnSerching();
    void MenuSfx();
    void StopMenuSfx();
    // Plays one of the clips, picked at random, at a slightly random pitch.
    void RandomizeSfx(const std::vector<std::string>& clips);

    std::unique_ptr<AudioSource> mGameOver;
    std::unique_ptr<AudioSource> mDrawWine;
    std::unique_ptr<AudioSource> mCrack;
    std::unique_ptr<AudioSource> mBlast;
    std::unique_ptr<AudioSource> mPowerUp;
    std::unique_ptr<AudioSource> mPointUp;
    std::unique_ptr<AudioSource> mPopUp;
    std::unique_ptr<AudioSource> mClick;
    std::unique_ptr<AudioSource> mMenu_Loop;
    std::unique_ptr<AudioSource> mSerchingPlayer;
    std::unique_ptr<AudioSource> efxSource;
    float lowPitchRange = 0.95f;
    float highPitchRange = 1.05f;

private:
    void effect(const std::unique_ptr<AudioSource>& source);
    SoundClips m_clips;
};
