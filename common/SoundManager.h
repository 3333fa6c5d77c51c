#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioPlayer.h"

struct Constant;
class Random;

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
    std::string timerTick = "sfx/timer_tick";
    std::string menuLoop = "music/menu_loop";
    std::string searching = "sfx/searching";
};

// The app's one sound player: a voice per effect and one for the menu music, alive across
// every screen. Effects play only while the Sound switch of Constant is on, the music only
// while its Music switch is on; stopping always works.
class SoundManager {
public:
    SoundManager(AudioPlayer& audio, const Constant& switches, Random& random, SoundClips clips = {});
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The world's sound player, by the name the game's code calls it: a thin forward to the
    // sound player of the GameWorld that lives now (the latest, when a test makes two). GameWorld
    // hands its player to the components that use it; outside a world there is none, and the
    // forward throws rather than let a missing world go unnoticed.
    struct Forward {
        SoundManager* operator->() const { return &get(); }
        SoundManager& operator*() const { return get(); }
        SoundManager& get() const;
        // Whether a world's sound player lives now.
        bool present() const;
    };
    static const Forward instance;
    // Makes this the world's sound player for as long as it lives.
    void install();

    void GameOverSound();
    void ClickSound();
    void ClickDrawLine();
    void ClickCrackSound();
    void ClickBlastSound();
    void ClickPowerUp();
    void ClickPointUp();
    void ClickOnPopUp();
    // A second of the player's turn timer ticking away in its last seconds.
    void TimerTick();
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
    std::unique_ptr<AudioSource> mTimerTick;
    std::unique_ptr<AudioSource> mMenu_Loop;
    std::unique_ptr<AudioSource> mSerchingPlayer;
    std::unique_ptr<AudioSource> efxSource;
    float lowPitchRange = 0.95f;
    float highPitchRange = 1.05f;

private:
    void effect(const std::unique_ptr<AudioSource>& source);
    const Constant& m_switches;
    Random& m_random;
};

inline const SoundManager::Forward SoundManager::instance{};
