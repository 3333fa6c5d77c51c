#pragma once
#include <memory>
#include <string>

#include "platform/audio/AudioPlayer.h"

// An audio player that makes no sound: its sources keep their settings and play nothing.
// Stands in where the app has no sound at all.
class NullAudioPlayer : public AudioPlayer {
public:
    std::unique_ptr<AudioSource> createSource() override { return std::make_unique<Source>(); }

private:
    class Source : public AudioSource {
    public:
        void setClip(const std::string& clip) override { m_clip = clip; }
        const std::string& clip() const override { return m_clip; }
        void play() override {}
        void stop() override {}
        void setLoop(bool loop) override { m_loop = loop; }
        bool loop() const override { return m_loop; }
        void setPitch(float pitch) override { m_pitch = pitch; }
        float pitch() const override { return m_pitch; }
        bool isPlaying() const override { return false; }

    private:
        std::string m_clip;
        bool m_loop = false;
        float m_pitch = 1.f;
    };
};
