/*
 * Gives each sound its own audio source, made once in the constructor, and starts or stops those
 * sources on request. One-shot effects go through a shared helper that reads the Sound switch at
 * each call, while the two looping voices have their own start and stop methods. Installed players
 * sit in a static list that the forward reads from the back, so install() has to run before the
 * forward is used, and the destructor takes the player out again.
 */
#include "common/SoundManager.h"

#include <algorithm>
#include <stdexcept>

#include "common/Constant.h"
#include "platform/engine/Random.h"

SoundManager::SoundManager(AudioPlayer& audio, const Constant& switches, Random& random, SoundClips clips)
    : m_switches(switches), m_random(random)
{
    // A source that could not be created stays null, which is why the play and stop methods test
    // the pointer first. An empty clip name leaves the source without a clip, as for efxSource,
    // which gets one at each random play.
    auto voice = [&audio](const std::string& clip) {
        auto s = audio.createSource();
        if (s && !clip.empty()) s->setClip(clip);
        return s;
    };
    mGameOver = voice(clips.gameOver);
    mDrawWine = voice(clips.drawLine);
    mCrack = voice(clips.crack);
    mBlast = voice(clips.blast);
    mPowerUp = voice(clips.powerUp);
    mPointUp = voice(clips.pointUp);
    mPopUp = voice(clips.popUp);
    mClick = voice(clips.click);
    mTimerTick = voice(clips.timerTick);
    mMenu_Loop = voice(clips.menuLoop);
    mSerchingPlayer = voice(clips.searching);
    efxSource = voice({});
}

namespace {

// The installed sound players, the latest last.
std::vector<SoundManager*>& installed()
{
    static std::vector<SoundManager*> players;
    return players;
}

}  // namespace

SoundManager::~SoundManager()
{
    auto& players = installed();
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
}

void SoundManager::install()
{
    auto& players = installed();
    // Taking the player out first keeps it in the list once, and installing it again moves it to
    // the back.
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
    players.push_back(this);
}

SoundManager& SoundManager::Forward::get() const
{
    if (installed().empty())
        throw std::logic_error("SoundManager::instance was asked for outside a game world: the sound player is the "
                               "world's, and no GameWorld lives now");
    return *installed().back();
}

bool SoundManager::Forward::present() const
{
    return !installed().empty();
}

void SoundManager::effect(const std::unique_ptr<AudioSource>& source)
{
    if (m_switches.Sound && source) source->play();
}

void SoundManager::GameOverSound() { effect(mGameOver); }
void SoundManager::ClickSound() { effect(mClick); }
void SoundManager::TimerTick() { effect(mTimerTick); }
void SoundManager::ClickDrawLine() { effect(mDrawWine); }
void SoundManager::ClickCrackSound() { effect(mCrack); }
void SoundManager::ClickBlastSound() { effect(mBlast); }
void SoundManager::ClickPowerUp() { effect(mPowerUp); }
void SoundManager::ClickPointUp() { effect(mPointUp); }
void SoundManager::ClickOnPopUp() { effect(mPopUp); }

void SoundManager::ClickOnSerching()
{
    if (!m_switches.Sound || !mSerchingPlayer) return;
    mSerchingPlayer->play();
    mSerchingPlayer->setLoop(true);
}

void SoundManager::StopOnSerching()
{
    // The switch is not consulted here, so a loop started before sound was turned off can still be
    // ended.
    if (mSerchingPlayer) mSerchingPlayer->stop();
}

void SoundManager::MenuSfx()
{
    if (!m_switches.Music || !mMenu_Loop) return;
    mMenu_Loop->play();
    mMenu_Loop->setLoop(true);
}

void SoundManager::StopMenuSfx()
{
    if (mMenu_Loop) mMenu_Loop->stop();
}

void SoundManager::RandomizeSfx(const std::vector<std::string>& clips)
{
    if (clips.empty() || !efxSource) return;
    // The index fits only while the integer range leaves out its upper end: three clips give 0, 1
    // or 2.
    int index = m_random.range(0, static_cast<int>(clips.size()));
    float pitch = m_random.range(lowPitchRange, highPitchRange);
    efxSource->setPitch(pitch);
    efxSource->setClip(clips[static_cast<std::size_t>(index)]);
    efxSource->play();
}
