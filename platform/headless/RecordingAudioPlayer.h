#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioPlayer.h"

class Log;

// The silent audio player of headless runs and tests: it records every play and stop, and
// tracks what would be audible, using the clip lengths from the WAV headers of the assets.
class RecordingAudioPlayer : public AudioPlayer {
public:
    struct Event {
        enum class Kind { Play, Stop };
        Kind kind;
        int source;  // which source, numbered from 1 in order of creation
        std::string clip;
        float pitch;
        bool loop;
        double time;  // seconds advanced when it happened
    };

    // Clip lengths are read from assetsRoot/sounds/<clip>.wav.
    explicit RecordingAudioPlayer(std::filesystem::path assetsRoot, Log* log = nullptr);
    ~RecordingAudioPlayer() override;

    std::unique_ptr<AudioSource> createSource() override;

    // Called by the headless host once a frame with the frame's duration.
    void advance(double seconds);
    double now() const;

    const std::vector<Event>& events() const;
    int playCount(const std::string& clip) const;
    int stopCount(const std::string& clip) const;
    void clearEvents();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
