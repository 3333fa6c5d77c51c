#include "platform/headless/RecordingAudioPlayer.h"

#include <cmath>
#include <map>
#include <optional>

#include "platform/audio/WavInfo.h"
#include "platform/device/Log.h"
#include "platform/device/NullLog.h"

// What the player and its sources share; sources keep it alive, so a source that outlives
// its player stays safe to use.
struct RecordingAudioPlayer::State {
    std::filesystem::path root;
    Log* log;
    double now = 0;
    int nextSource = 1;
    std::vector<Event> events;
    std::map<std::string, std::optional<double>> lengths;

    // The clip's length in seconds at pitch 1, or nothing when the clip has no asset.
    std::optional<double> length(const std::string& clip)
    {
        auto it = lengths.find(clip);
        if (it != lengths.end()) return it->second;
        std::optional<double> len;
        auto path = root / "sounds" / (clip + ".wav");
        if (auto info = WavInfo::read(path)) len = info->seconds();
        else log->error("Audio: cannot load clip '" + clip + "' (" + path.string() + "); it plays nothing");
        lengths[clip] = len;
        return len;
    }
};

namespace {

// One silent voice; it knows when its clip would have ended.
class RecordingAudioSource : public AudioSource {
public:
    RecordingAudioSource(std::shared_ptr<RecordingAudioPlayer::State> state, int id)
        : m_state(std::move(state)), m_id(id)
    {
    }

    void setClip(const std::string& clip) override { m_clip = clip; }
    const std::string& clip() const override { return m_clip; }

    void play() override
    {
        record(RecordingAudioPlayer::Event::Kind::Play);
        m_playing = false;
        if (m_clip.empty()) return;
        auto len = m_state->length(m_clip);
        if (!len) return;
        m_playing = true;
        m_start = m_state->now;
        // Pitch changes speed with it, as resampling does on the real player.
        m_passLength = *len / effectivePitch();
    }

    void stop() override
    {
        record(RecordingAudioPlayer::Event::Kind::Stop);
        m_playing = false;
    }

    void setLoop(bool loop) override
    {
        if (loop == m_loop) return;
        // The same rules as the real player: a voice told to loop starts over looping, and a
        // looping voice told to stop looping finishes the pass it is in.
        if (!isPlaying()) m_playing = false;
        else if (loop) m_start = m_state->now;
        else if (m_passLength > 0) m_start += std::floor((m_state->now - m_start) / m_passLength) * m_passLength;
        m_loop = loop;
    }
    bool loop() const override { return m_loop; }
    void setPitch(float pitch) override { m_pitch = pitch; }
    float pitch() const override { return m_pitch; }

    bool isPlaying() const override
    {
        if (!m_playing) return false;
        if (m_loop) return true;
        return m_state->now - m_start < m_passLength;
    }

private:
    float effectivePitch() const { return std::isfinite(m_pitch) && m_pitch > 0.01f ? m_pitch : 1.f; }

    void record(RecordingAudioPlayer::Event::Kind kind)
    {
        m_state->events.push_back({kind, m_id, m_clip, m_pitch, m_loop, m_state->now});
    }

    std::shared_ptr<RecordingAudioPlayer::State> m_state;
    int m_id;
    std::string m_clip;
    bool m_loop = false;
    float m_pitch = 1;
    bool m_playing = false;
    double m_start = 0;
    double m_passLength = 0;
};

}  // namespace

RecordingAudioPlayer::RecordingAudioPlayer(std::filesystem::path assetsRoot, Log* log)
    : m_state(std::make_shared<State>())
{
    m_state->root = std::move(assetsRoot);
    m_state->log = log ? log : &NullLog::instance();
}

RecordingAudioPlayer::~RecordingAudioPlayer() = default;

std::unique_ptr<AudioSource> RecordingAudioPlayer::createSource()
{
    return std::make_unique<RecordingAudioSource>(m_state, m_state->nextSource++);
}

void RecordingAudioPlayer::advance(double seconds)
{
    if (seconds > 0 && std::isfinite(seconds)) m_state->now += seconds;
}

double RecordingAudioPlayer::now() const { return m_state->now; }

const std::vector<RecordingAudioPlayer::Event>& RecordingAudioPlayer::events() const { return m_state->events; }

int RecordingAudioPlayer::playCount(const std::string& clip) const
{
    int n = 0;
    for (const auto& e : m_state->events)
        if (e.kind == Event::Kind::Play && e.clip == clip) ++n;
    return n;
}

int RecordingAudioPlayer::stopCount(const std::string& clip) const
{
    int n = 0;
    for (const auto& e : m_state->events)
        if (e.kind == Event::Kind::Stop && e.clip == clip) ++n;
    return n;
}

void RecordingAudioPlayer::clearEvents() { m_state->events.clear(); }
