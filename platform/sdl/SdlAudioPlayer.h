#pragma once
#include <filesystem>
#include <memory>

#include "platform/audio/AudioPlayer.h"

class Log;

// The game's sound on SDL_mixer: one mixer channel per source, clips loaded once from
// <assets>/sounds/<clip>.wav, and pitch made by resampling the clip.
//
// SDL_mixer cannot change the looping of a voice that is already playing, so setLoop(true)
// on a playing source starts it over looping, and setLoop(false) lets the current pass end.
// Only one SdlAudioPlayer may exist at a time: SDL_mixer has one output device.
class SdlAudioPlayer : public AudioPlayer {
public:
    // Opens the audio device. If it cannot be opened, that is logged and every source stays
    // silent (and never reports playing).
    SdlAudioPlayer(std::filesystem::path assetsRoot, Log* log);
    ~SdlAudioPlayer() override;
    SdlAudioPlayer(const SdlAudioPlayer&) = delete;
    SdlAudioPlayer& operator=(const SdlAudioPlayer&) = delete;

    std::unique_ptr<AudioSource> createSource() override;

    bool isOpen() const;

    struct Mixer;

private:
    std::shared_ptr<Mixer> m_mixer;
};
