#pragma once
#include <memory>
#include <string>

// One playing voice: a clip, with restart-on-play, loop and pitch.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Chooses the clip by asset name (for example "sfx/crack"); takes effect on the next play.
    virtual void setClip(const std::string& clip) = 0;
    virtual const std::string& clip() const = 0;
    // Plays the clip from its start, cutting off what this source was playing.
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void setLoop(bool loop) = 0;
    virtual bool loop() const = 0;
    // 1 is the clip's own pitch and speed.
    virtual void setPitch(float pitch) = 0;
    virtual float pitch() const = 0;
    virtual bool isPlaying() const = 0;
};

// Makes audio sources; one per sound the game plays at once.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Called when a component needs its own voice.
    virtual std::unique_ptr<AudioSource> createSource() = 0;
};
