/*
 * Checks two audio players behind the same kind of source, and the WAV header reader. The
 * recording player has no clock of its own: a test moves time with advance() and reads back the
 * events, so clip ends can be checked to a hundredth of a second. The SDL player runs on the real
 * mixer, where the tests look only at whether a source is playing and what was logged. Both take
 * their clips from a "sounds" folder under a temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TempDir.h"
#include "TestMedia.h"
#include "platform/audio/WavInfo.h"
#include "platform/device/RecordingLog.h"
#include "platform/headless/RecordingAudioPlayer.h"
#include "platform/sdl/SdlAudioPlayer.h"

using Kind = RecordingAudioPlayer::Event::Kind;

// A sounds folder with one half-second clip, "sfx/tick".
class RecordingAudio : public ::testing::Test {
protected:
    // The player member already exists when this runs, so it must not need the clip at
    // construction.
    void SetUp() override { testmedia::writeWav(m_assets / "sounds" / "sfx" / "tick.wav", 0.5); }
    TempDir m_assets;
    RecordingLog m_log;
    RecordingAudioPlayer m_player{m_assets.path(), &m_log};
};

TEST_F(RecordingAudio, ANonLoopingClipEndsAfterItsLength)
{
    auto source = m_player.createSource();
    source->setClip("sfx/tick");
    source->play();
    // The clip lasts 0.5 s, so the two steps test just before its end, at 0.49 s, and just after
    // it, at 0.51 s.
    m_player.advance(0.49);
    EXPECT_TRUE(source->isPlaying());
    m_player.advance(0.02);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(RecordingAudio, PlayRestartsFromTheBeginning)
{
    auto source = m_player.createSource();
    source->setClip("sfx/tick");
    source->play();
    m_player.advance(0.4);
    source->play();
    m_player.advance(0.4);
    EXPECT_TRUE(source->isPlaying());  // 0.8 s after the first play, 0.4 s into the second
    m_player.advance(0.11);
    EXPECT_FALSE(source->isPlaying());
    // Both events are plays: a restart records no Stop for the pass it cuts off.
    ASSERT_EQ(m_player.events().size(), 2u);
    EXPECT_DOUBLE_EQ(m_player.events()[1].time, 0.4);
    EXPECT_EQ(m_player.playCount("sfx/tick"), 2);
}

TEST_F(RecordingAudio, ALoopPlaysUntilStopped)
{
    auto source = m_player.createSource();
    source->setClip("sfx/tick");
    source->setLoop(true);
    source->play();
    // 30 s is 60 passes of the half-second clip.
    m_player.advance(30);
    EXPECT_TRUE(source->isPlaying());
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    ASSERT_EQ(m_player.events().size(), 2u);
    EXPECT_TRUE(m_player.events()[0].loop);
    EXPECT_EQ(m_player.events()[1].kind, Kind::Stop);
    EXPECT_EQ(m_player.stopCount("sfx/tick"), 1);
}

TEST_F(RecordingAudio, LoopingTurnedOffFinishesTheCurrentPass)
{
    auto source = m_player.createSource();
    source->setClip("sfx/tick");
    source->setLoop(true);
    source->play();
    m_player.advance(1.2);  // 0.2 s into the third pass
    source->setLoop(false);
    // This reaches 0.45 s into the pass, still short of its end at 0.5 s; the next step goes to
    // 0.55 s.
    m_player.advance(0.25);
    EXPECT_TRUE(source->isPlaying());
    m_player.advance(0.1);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(RecordingAudio, PitchChangesTheLengthAndIsRecorded)
{
    auto source = m_player.createSource();
    source->setClip("sfx/tick");
    // At double pitch the 0.5 s clip lasts 0.25 s, between the checks at 0.24 s and 0.26 s.
    source->setPitch(2);
    source->play();
    m_player.advance(0.24);
    EXPECT_TRUE(source->isPlaying());
    m_player.advance(0.02);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(m_player.events()[0].pitch, 2.f);
    EXPECT_EQ(m_player.events()[0].source, 1);
}

TEST_F(RecordingAudio, AMissingClipIsLoggedOnceAndNeverPlays)
{
    auto source = m_player.createSource();
    source->setClip("sfx/nothing_here");
    source->play();
    source->play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(m_log.count(LogLevel::Error, "sfx/nothing_here"), 1);
    // Requests are counted even when the clip cannot play, while the error is logged for the first
    // one only.
    EXPECT_EQ(m_player.playCount("sfx/nothing_here"), 2);
}

TEST(WavInfo, ReadsTheLengthFromTheHeader)
{
    TempDir dir;
    testmedia::writeWav(dir / "a.wav", 1.5, 22050, 2);
    auto info = WavInfo::read(dir / "a.wav");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->sampleRate, 22050);
    EXPECT_EQ(info->bitsPerSample, 16);
    EXPECT_NEAR(info->seconds(), 1.5, 1e-9);

    TempDir::writeFile(dir / "b.wav", "RIFF\x10\0\0\0WAVEjunk");
    // A file without a usable header and a missing file both give an empty result.
    EXPECT_FALSE(WavInfo::read(dir / "b.wav"));
    EXPECT_FALSE(WavInfo::read(dir / "missing.wav"));
}

// The real mixer on SDL's dummy output driver.
class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a driver that is already set in the environment, so "dummy" is
        // only the default.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        testmedia::writeWav(m_assets / "sounds" / "music" / "hum.wav", 2.0, 44100, 2);
        // Made here and not as a member initialiser, because the driver must be chosen before the
        // player opens the device.
        m_player = std::make_unique<SdlAudioPlayer>(m_assets.path(), &m_log);
        ASSERT_TRUE(m_player->isOpen());
    }
    TempDir m_assets;
    RecordingLog m_log;
    std::unique_ptr<SdlAudioPlayer> m_player;
};

TEST_F(SdlAudio, SourcesPlayStopAndResampleOnTheirOwnChannels)
{
    std::vector<std::unique_ptr<AudioSource>> sources;
    // More sources than the mixer starts with channels for.
    for (int i = 0; i < 20; ++i) {
        auto s = m_player->createSource();
        s->setClip("music/hum");
        s->setLoop(true);
        // Pitches run from 0.90 to 1.09, so nearly every source needs its own resampling.
        s->setPitch(0.9f + 0.01f * static_cast<float>(i));
        s->play();
        sources.push_back(std::move(s));
    }
    for (const auto& s : sources) EXPECT_TRUE(s->isPlaying());
    // Stopping one source must leave its neighbour playing.
    sources[3]->stop();
    EXPECT_FALSE(sources[3]->isPlaying());
    EXPECT_TRUE(sources[4]->isPlaying());
    // Destroys a source while it plays; a new one must then play without an error in the log.
    sources.pop_back();
    auto reused = m_player->createSource();
    reused->setClip("music/hum");
    reused->setLoop(true);
    reused->play();
    EXPECT_TRUE(reused->isPlaying());
    EXPECT_EQ(m_log.errorCount(), 0);
}

TEST_F(SdlAudio, AMissingClipIsLoggedOnceAndStopsTheSource)
{
    auto source = m_player->createSource();
    source->setClip("music/hum");
    source->setLoop(true);
    // A looping clip is playing when the missing one is asked for. The failed play must silence
    // it, or the loop would go on.
    source->play();
    source->setClip("sfx/absent");
    source->play();
    source->play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(m_log.count(LogLevel::Error, "sfx/absent"), 1);
}

TEST_F(SdlAudio, ClipNamesCannotLeaveTheSoundsFolder)
{
    // The file does exist one level above the sounds folder, so the silence comes from the refusal
    // and not from a missing file.
    testmedia::writeWav(m_assets / "outside.wav", 0.5);
    auto source = m_player->createSource();
    source->setClip("../outside");
    source->setLoop(true);
    source->play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(m_log.hasError("refused"));
}

TEST(SdlAudioPlayer, WithoutAnAudioDeviceItLogsOnceAndStaysSilent)
{
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied, because the pointer from getenv may no longer be valid after setenv.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    TempDir assets;
    testmedia::writeWav(assets / "sounds" / "sfx" / "tick.wav", 0.5);
    RecordingLog log;
    {
        // The inner scope destroys the player before the errors are counted, so the single error
        // also covers its shutdown.
        SdlAudioPlayer player(assets.path(), &log);
        EXPECT_FALSE(player.isOpen());
        auto source = player.createSource();
        source->setClip("sfx/tick");
        source->setLoop(true);
        source->play();
        EXPECT_FALSE(source->isPlaying());
        source->stop();
    }
    EXPECT_EQ(log.errorCount(), 1);
    // Puts the environment back for later tests in this process; a variable that was unset is
    // removed, not left empty.
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}
