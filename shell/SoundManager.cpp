/*
 * Holds one audio source per voice and decides at the moment of a call whether it may start. A
 * screen layout calls carry, which creates the persistent player once; awake then registers it in
 * instance and builds its sources. The switches in Constant gate starting, not what already plays,
 * so silencing a loop takes its Stop method.
 */
#include "shell/SoundManager.h"

#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "shell/Constant.h"

SoundManager::SoundManager(SoundClips clips) : m_clips(std::move(clips)) {}

SoundManager::~SoundManager()
{
    // A silent second player also ends up here; it must not unregister the first.
    if (instance == this) instance = nullptr;
}

SoundManager& SoundManager::carry(Engine& engine, SoundClips clips)
{
    // With a player already alive the clips passed in are ignored, so the first screen's choice
    // holds.
    if (instance) return *instance;
    return engine.addPersistent<SoundManager>(std::move(clips));
}

void SoundManager::awake()
{
    // A second player keeps quiet for good, so sounds always come from the first one.
    if (instance && instance != this) {
        setEnabled(false);
        return;
    }
    // Registered before the audio check: without audio the player still exists, its voices stay
    // null and the play methods do nothing.
    instance = this;
    AudioPlayer* audio = services().audio;
    if (!audio) return;
    auto voice = [audio](const std::string& clip) {
        auto s = audio->createSource();
        if (s && !clip.empty()) s->setClip(clip);
        return s;
    };
    mGameOver = voice(m_clips.gameOver);
    mDrawWine = voice(m_clips.drawLine);
    mCrack = voice(m_clips.crack);
    mBlast = voice(m_clips.blast);
    mPowerUp = voice(m_clips.powerUp);
    mPointUp = voice(m_clips.pointUp);
    mPopUp = voice(m_clips.popUp);
    mClick = voice(m_clips.click);
    mMenu_Loop = voice(m_clips.menuLoop);
    mSerchingPlayer = voice(m_clips.searching);
    // No clip yet; RandomizeSfx sets one before each play.
    efxSource = voice({});
}

void SoundManager::effect(const std::unique_ptr<AudioSource>& source)
{
    if (Constant::Sound && source) source->play();
}

void SoundManager::GameOverSound() { effect(mGameOver); }
void SoundManager::ClickSound() { effect(mClick); }
void SoundManager::ClickDrawLine() { effect(mDrawWine); }
void SoundManager::ClickCrackSound() { effect(mCrack); }
void SoundManager::ClickBlastSound() { effect(mBlast); }
void SoundManager::ClickPowerUp() { effect(mPowerUp); }
void SoundManager::ClickPointUp() { effect(mPointUp); }
void SoundManager::ClickOnPopUp() { effect(mPopUp); }

void SoundManager::ClickOnSerching()
{
    if (!Constant::Sound || !mSerchingPlayer) return;
    mSerchingPlayer->play();
    mSerchingPlayer->setLoop(true);
}

void SoundManager::StopOnSerching()
{
    if (mSerchingPlayer) mSerchingPlayer->stop();
}

void SoundManager::MenuSfx()
{
    if (!Constant::Music || !mMenu_Loop) return;
    mMenu_Loop->play();
    mMenu_Loop->setLoop(true);
}

void SoundManager::StopMenuSfx()
{
    // The switch is not asked here, because the menu clears Constant::Music before it calls this.
    if (mMenu_Loop) mMenu_Loop->stop();
}

void SoundManager::RandomizeSfx(const std::vector<std::string>& clips)
{
    if (clips.empty() || !efxSource) return;
    // Three clips need an index of 0, 1 or 2, so the upper bound must be exclusive.
    int index = random().range(0, static_cast<int>(clips.size()));
    float pitch = random().range(lowPitchRange, highPitchRange);
    efxSource->setPitch(pitch);
    efxSource->setClip(clips[static_cast<std::size_t>(index)]);
    efxSource->play();
}
