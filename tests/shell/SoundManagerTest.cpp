/*
 * Checks which clips the sound manager plays and which switch gates them, by reading the events
 * that a recording audio player keeps. The fixture's host owns a world holding both the switches
 * and the manager, so a test flips a switch, calls a method and counts events. Those events pile
 * up until cleared, so counts depend on what a test did before. The accessor tests build and drop
 * worlds instead, to see which one the global accessors answer for.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "common/Constant.h"
#include "common/FacebookAndPlayFabManager.h"
#include "common/SoundManager.h"
#include "support/HeadlessHost.h"

namespace {

struct SoundPlayer : ::testing::Test {
    // Must stay the first member: the two below point into its world, and members are initialised
    // in declaration order.
    HeadlessHost host{1, false};
    Constant& constant = host.world.constant;
    SoundManager* sound = &host.world.sound;

    // Counts plays of every clip since the last clearEvents(); other kinds of event, such as
    // stops, are left out.
    int plays() const
    {
        int n = 0;
        for (auto& e : host.audio.events()) n += e.kind == RecordingAudioPlayer::Event::Kind::Play;
        return n;
    }
};

struct Effect {
    const char* name;
    void (SoundManager::*play)();
    const char* clip;
};

// Effects gated by the Sound switch. Menu music obeys Music instead, so it has its own test.
const Effect kEffects[] = {
    {"GameOverSound", &SoundManager::GameOverSound, "sfx/game_over"},
    {"ClickSound", &SoundManager::ClickSound, "sfx/click"},
    {"ClickDrawLine", &SoundManager::ClickDrawLine, "sfx/draw_line"},
    {"ClickCrackSound", &SoundManager::ClickCrackSound, "sfx/crack"},
    {"ClickBlastSound", &SoundManager::ClickBlastSound, "sfx/blast"},
    {"ClickPowerUp", &SoundManager::ClickPowerUp, "sfx/power_up"},
    {"ClickPointUp", &SoundManager::ClickPointUp, "sfx/point_up"},
    {"ClickOnPopUp", &SoundManager::ClickOnPopUp, "sfx/pop_up"},
    {"TimerTick", &SoundManager::TimerTick, "sfx/timer_tick"},
    {"ClickOnSerching", &SoundManager::ClickOnSerching, "sfx/searching"},
};

}  // namespace

TEST_F(SoundPlayer, EachEffectPlaysItsOwnClipOnlyWhileSoundIsOn)
{
    for (const auto& e : kEffects) {
        // Without this, plays of the effects tested earlier would be counted too.
        host.audio.clearEvents();
        constant.Sound = false;
        (sound->*e.play)();
        EXPECT_EQ(plays(), 0) << e.name;
        constant.Sound = true;
        (sound->*e.play)();
        EXPECT_EQ(plays(), 1) << e.name;
        // One play in total and one of this clip together prove that no other clip sounded.
        EXPECT_EQ(host.audio.playCount(e.clip), 1) << e.name;
    }
    // The search sound goes on until someone stops it.
    EXPECT_TRUE(sound->mSerchingPlayer->loop());
}

TEST_F(SoundPlayer, TheMenuMusicLoopsAndListensOnlyToTheMusicSwitch)
{
    // Music keeps its starting value here, which must be off for the zero below to hold.
    constant.Sound = true;
    sound->MenuSfx();
    EXPECT_EQ(host.audio.playCount("music/menu_loop"), 0);
    constant.Music = true;
    constant.Sound = false;
    sound->MenuSfx();
    EXPECT_EQ(host.audio.playCount("music/menu_loop"), 1);
    EXPECT_TRUE(sound->mMenu_Loop->loop());
}

TEST_F(SoundPlayer, StoppingWorksWhateverTheSwitchesSay)
{
    constant.Sound = constant.Music = true;
    sound->ClickOnSerching();
    sound->MenuSfx();
    // Switched off only after both loops started: a stop that asked the switches would leave them
    // playing.
    constant.Sound = constant.Music = false;
    sound->StopOnSerching();
    sound->StopMenuSfx();
    EXPECT_EQ(host.audio.stopCount("sfx/searching"), 1);
    EXPECT_EQ(host.audio.stopCount("music/menu_loop"), 1);
    EXPECT_FALSE(sound->mSerchingPlayer->isPlaying());
    EXPECT_FALSE(sound->mMenu_Loop->isPlaying());
}

TEST_F(SoundPlayer, TheAccessorsForwardToTheLatestWorldAndOutsideAnyWorldTheyThrow)
{
    EXPECT_EQ(&*SoundManager::instance, sound);
    EXPECT_EQ(&FacebookAndPlayFabManager::Instance(), &host.world.social);
    constant.Sound = true;
    SoundManager::instance->ClickSound();
    EXPECT_EQ(plays(), 1);
    {
        // A second world (a second app in one process) takes over while it lives; the first
        // answers again once it is gone.
        Engine other(host.services, host.assets, 2);
        // Shares the host's services and assets, and goes before its engine because it is declared
        // after it.
        GameWorld second(other);
        EXPECT_EQ(&*SoundManager::instance, &second.sound);
        EXPECT_EQ(&FacebookAndPlayFabManager::Instance(), &second.social);
    }
    EXPECT_EQ(&*SoundManager::instance, sound);
    EXPECT_EQ(&FacebookAndPlayFabManager::Instance(), &host.world.social);
}

TEST(WorldAccessors, OutsideAnyWorldTheyThrowInsteadOfAnsweringSilently)
{
    // A world left over from elsewhere would answer the calls below, so the test stops here.
    ASSERT_FALSE(SoundManager::instance.present()) << "a world outlived its test";
    ASSERT_FALSE(FacebookAndPlayFabManager::present());
    EXPECT_THROW(SoundManager::instance->ClickSound(), std::logic_error);
    EXPECT_THROW(FacebookAndPlayFabManager::Instance(), std::logic_error);
    {
        HeadlessHost host{1, false};
        EXPECT_TRUE(SoundManager::instance.present());
        EXPECT_NO_THROW(SoundManager::instance->ClickSound());
        EXPECT_NO_THROW(FacebookAndPlayFabManager::Instance());
    }
    EXPECT_THROW(SoundManager::instance->MenuSfx(), std::logic_error);
    EXPECT_THROW(FacebookAndPlayFabManager::Instance(), std::logic_error);
}

TEST_F(SoundPlayer, RandomizeSfxPicksAClipAndAPitchWithinTheRange)
{
    // With a single clip to choose from, only the pitch can vary.
    sound->RandomizeSfx({"sfx/pop_up"});
    ASSERT_EQ(host.audio.events().size(), 1u) << "no switch is asked";
    auto& only = host.audio.events()[0];
    EXPECT_EQ(only.clip, "sfx/pop_up");
    EXPECT_GE(only.pitch, 0.95f);
    EXPECT_LE(only.pitch, 1.05f);

    std::set<std::string> heard;
    std::set<float> pitches;
    // If the picks are even, the chance that 60 of them miss one of three clips is below one in a
    // billion.
    for (int i = 0; i < 60; ++i) sound->RandomizeSfx({"sfx/pop_up", "sfx/click", "sfx/blast"});
    for (auto& e : host.audio.events()) {
        heard.insert(e.clip);
        pitches.insert(e.pitch);
        EXPECT_GE(e.pitch, 0.95f);
        EXPECT_LE(e.pitch, 1.05f);
    }
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_GT(pitches.size(), 10u);
    sound->RandomizeSfx({});
    // 1 play from the first call plus 60 from the loop: the empty list added none.
    EXPECT_EQ(host.audio.events().size(), 61u);
}

TEST_F(SoundPlayer, EveryVoiceHasItsOwnClipAndEveryClipIsInTheAssets)
{
    const AudioSource* voices[] = {sound->mGameOver.get(), sound->mDrawWine.get(), sound->mCrack.get(),
                                   sound->mBlast.get(), sound->mPowerUp.get(), sound->mPointUp.get(),
                                   sound->mPopUp.get(), sound->mClick.get(), sound->mMenu_Loop.get(),
                                   sound->mSerchingPlayer.get()};
    // The set drops duplicates, so two voices sharing a clip would bring the size below ten.
    std::set<std::string> clips;
    for (const AudioSource* v : voices) {
        ASSERT_NE(v, nullptr);
        clips.insert(v->clip());
        EXPECT_TRUE(std::filesystem::exists(host.assets.soundPath(v->clip()))) << v->clip();
    }
    EXPECT_EQ(clips.size(), 10u);
}
