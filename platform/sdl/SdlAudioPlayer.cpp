/*
 * Plays WAV clips through SDL_mixer, with a mixer channel held by each source for its whole life.
 * A Mixer shared by the player and its sources holds the open device, the free channels and the
 * clip cache. On play() a source asks the Mixer for its clip at the current pitch; the clip is
 * loaded on first use, resampled if the pitch calls for it, and started on the source's channel.
 * When the device cannot be opened, sources get channel -1 and stay silent.
 */
#include "platform/sdl/SdlAudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/device/Log.h"
#include "platform/device/NullLog.h"

namespace {

// Pitches are rounded to hundredths, so a clip has at most one resampled copy per step.
constexpr int kPitchSteps = 100;
constexpr int kMinPitchStep = 25;   // 0.25
constexpr int kMaxPitchStep = 400;  // 4

// Clip names are asset paths below sounds/; anything that climbs out of it is refused.
bool isSafeClipName(const std::string& clip)
{
    if (clip.empty() || clip.front() == '/' || clip.find('\\') != std::string::npos) return false;
    std::filesystem::path p(clip);
    // Whole path components are compared, so "a/../b" is refused while "a..b" passes.
    return std::none_of(p.begin(), p.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

}  // namespace

// The open device and the clip cache, shared by the player and its sources so that
// whichever goes last closes the device.
struct SdlAudioPlayer::Mixer {
    // The chunk points into samples without owning them, so samples must not be resized or freed
    // while the chunk can still play.
    struct Resampled {
        std::vector<Uint8> samples;
        Mix_Chunk* chunk = nullptr;
    };
    struct Clip {
        Mix_Chunk* chunk = nullptr;  // null when the clip could not be loaded
        // Keyed by pitch in hundredths. Pitch 1 has no entry, since the clip's own chunk serves
        // it.
        std::map<int, Resampled> pitched;
    };

    std::filesystem::path root;
    Log* log = nullptr;
    bool open = false;
    int frequency = 0;
    Uint16 format = 0;
    int outputChannels = 0;
    bool pitchWarned = false;
    std::map<std::string, Clip> clips;
    // Used as a stack: the channel at the back is handed out next.
    std::vector<int> freeChannels;
    int channelCount = 0;

    // Voices are halted before their samples go, and chunks are freed while the mixer is still
    // open. If the device never opened there is nothing to undo: the constructor has already shut
    // the subsystem down, and no source had a channel to load a clip for.
    ~Mixer()
    {
        if (!open) return;
        Mix_HaltChannel(-1);
        for (auto& [name, clip] : clips) {
            for (auto& [step, r] : clip.pitched) Mix_FreeChunk(r.chunk);
            if (clip.chunk) Mix_FreeChunk(clip.chunk);
        }
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Returns -1 when there is no device or no channel to be had. An empty stack doubles the
    // channels, with at least 8 asked for: from 8 to 16 adds channels 8 to 15, and the reversal
    // puts 8 at the back so the lowest goes out first.
    int takeChannel()
    {
        if (!open) return -1;
        if (freeChannels.empty()) {
            int wanted = std::max(8, channelCount * 2);
            int got = Mix_AllocateChannels(wanted);
            for (int c = channelCount; c < got; ++c) freeChannels.push_back(c);
            channelCount = std::max(channelCount, got);
            std::reverse(freeChannels.begin(), freeChannels.end());
            if (freeChannels.empty()) {
                log->error("Audio: cannot add mixer channels; this source stays silent");
                return -1;
            }
        }
        int c = freeChannels.back();
        freeChannels.pop_back();
        return c;
    }

    // The channel is halted first, so its next owner does not start out with the old voice still
    // playing.
    void giveBack(int channel)
    {
        if (channel < 0) return;
        Mix_HaltChannel(channel);
        freeChannels.push_back(channel);
    }

    // Length of one pass at the device's format. With 16-bit stereo at 44100 Hz a frame is 4
    // bytes, so 176400 bytes last 1 second; an unknown format gives 0.
    double seconds(const Mix_Chunk* chunk) const
    {
        int frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * outputChannels;
        if (frameBytes <= 0 || frequency <= 0) return 0;
        return static_cast<double>(chunk->alen) / frameBytes / frequency;
    }

    Clip& load(const std::string& name)
    {
        auto it = clips.find(name);
        if (it != clips.end()) return it->second;
        // The entry is made before the checks, so a refused or unreadable name is remembered with
        // a null chunk and is neither retried nor logged again. References into the map stay valid
        // as more clips are added.
        Clip& clip = clips[name];
        if (!isSafeClipName(name)) {
            log->error("Audio: refused clip name '" + name + "'; it plays nothing");
            return clip;
        }
        auto path = root / "sounds" / (name + ".wav");
        clip.chunk = Mix_LoadWAV(path.string().c_str());
        if (!clip.chunk)
            log->error("Audio: cannot load clip '" + name + "' (" + path.string() + "): " + Mix_GetError() +
                       "; it plays nothing");
        return clip;
    }

    // The clip's chunk at that pitch, resampled on first use; null when the clip is missing.
    Mix_Chunk* chunk(const std::string& name, float pitch)
    {
        Clip& clip = load(name);
        if (!clip.chunk) return nullptr;
        // A pitch of 1.234 becomes step 123, and 0.1 becomes 10, which is raised to 25. NaN and
        // infinity cannot be rounded and count as normal pitch.
        int step = std::isfinite(pitch) ? static_cast<int>(std::lround(pitch * kPitchSteps)) : kPitchSteps;
        step = std::clamp(step, kMinPitchStep, kMaxPitchStep);
        if (step == kPitchSteps) return clip.chunk;
        // resample reads the samples as native 16-bit values, so with another device format the
        // clip plays at its normal pitch, and this is logged once.
        if (format != AUDIO_S16SYS) {
            if (!pitchWarned) log->error("Audio: the device does not mix 16-bit samples; pitch is ignored");
            pitchWarned = true;
            return clip.chunk;
        }
        auto found = clip.pitched.find(step);
        if (found != clip.pitched.end()) return found->second.chunk;

        Resampled& r = clip.pitched[step];
        resample(*clip.chunk, static_cast<double>(step) / kPitchSteps, r.samples);
        r.chunk = Mix_QuickLoad_RAW(r.samples.data(), static_cast<Uint32>(r.samples.size()));
        if (!r.chunk) {
            log->error("Audio: cannot make clip '" + name + "' at pitch " + std::to_string(pitch) + ": " + Mix_GetError());
            // Without this the next call would find the entry and return its null chunk instead of
            // the unpitched clip.
            clip.pitched.erase(step);
            return clip.chunk;
        }
        // A volume of -1 only asks for the current value, so the copy plays as loud as the
        // original.
        Mix_VolumeChunk(r.chunk, Mix_VolumeChunk(clip.chunk, -1));
        return r.chunk;
    }

    // Plays the 16-bit interleaved clip `speed` times faster (and higher), by linear interpolation.
    void resample(const Mix_Chunk& source, double speed, std::vector<Uint8>& out) const
    {
        const int ch = outputChannels;
        const auto* in = reinterpret_cast<const Sint16*>(source.abuf);
        const std::size_t frames = source.alen / (sizeof(Sint16) * ch);
        // At speed 2, 1000 frames become 500. At speed 1.5, output frame 1 lies at 1.5 in the
        // source and is the even mix of frames 1 and 2. An empty clip gives no output frames, so
        // the loop never computes with frames - 1.
        const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) / speed);
        out.assign(outFrames * ch * sizeof(Sint16), 0);
        auto* dst = reinterpret_cast<Sint16*>(out.data());
        for (std::size_t i = 0; i < outFrames; ++i) {
            double at = static_cast<double>(i) * speed;
            auto i0 = std::min(static_cast<std::size_t>(at), frames - 1);
            // The last frame has no successor and is blended with itself.
            std::size_t i1 = std::min(i0 + 1, frames - 1);
            double t = at - static_cast<double>(i0);
            for (int c = 0; c < ch; ++c) {
                double s = in[i0 * ch + c] * (1 - t) + in[i1 * ch + c] * t;
                dst[i * ch + c] = static_cast<Sint16>(std::lround(std::clamp(s, -32768.0, 32767.0)));
            }
        }
    }
};

namespace {

// One voice on its own mixer channel, kept until the source is destroyed.
class SdlAudioSource : public AudioSource {
public:
    explicit SdlAudioSource(std::shared_ptr<SdlAudioPlayer::Mixer> mixer)
        : m_mixer(std::move(mixer)), m_channel(m_mixer->takeChannel())
    {
    }
    ~SdlAudioSource() override { m_mixer->giveBack(m_channel); }
    SdlAudioSource(const SdlAudioSource&) = delete;
    SdlAudioSource& operator=(const SdlAudioSource&) = delete;

    // Takes effect at the next play(); a voice already sounding keeps its chunk. setPitch works
    // the same way.
    void setClip(const std::string& clip) override { m_clip = clip; }
    const std::string& clip() const override { return m_clip; }

    void play() override
    {
        if (m_channel < 0) return;
        // Halted before the lookup, so playing an empty or missing clip still silences the old
        // one.
        Mix_HaltChannel(m_channel);
        m_chunk = m_clip.empty() ? nullptr : m_mixer->chunk(m_clip, m_pitch);
        if (!m_chunk) return;
        start();
    }

    void stop() override
    {
        if (m_channel >= 0) Mix_HaltChannel(m_channel);
    }

    void setLoop(bool loop) override
    {
        if (loop == m_loop) return;
        m_loop = loop;
        // With nothing playing, the new flag is simply picked up by the next start().
        if (!isPlaying() || !m_chunk) return;
        if (loop) {
            start();
            return;
        }
        // The voice loops endlessly, so it is given a time to expire at the end of the current
        // pass. For a 2000 ms clip started 4500 ms ago, 500 ms of the pass are gone and 1500
        // remain. The result lies between 1 and passMs, so it is never the zero or less that would
        // cancel the expiry.
        auto passMs = static_cast<Uint64>(m_mixer->seconds(m_chunk) * 1000.0);
        if (passMs == 0) return;
        Uint64 elapsed = SDL_GetTicks64() - m_startTicks;
        Mix_ExpireChannel(m_channel, static_cast<int>(passMs - elapsed % passMs));
    }
    bool loop() const override { return m_loop; }

    void setPitch(float pitch) override { m_pitch = pitch; }
    float pitch() const override { return m_pitch; }

    bool isPlaying() const override { return m_channel >= 0 && Mix_Playing(m_channel) != 0; }

private:
    void start()
    {
        if (Mix_PlayChannel(m_channel, m_chunk, m_loop ? -1 : 0) < 0) {
            m_mixer->log->error("Audio: cannot play clip '" + m_clip + "': " + Mix_GetError());
            return;
        }
        // setLoop(false) measures from here how far the current pass has come.
        m_startTicks = SDL_GetTicks64();
    }

    std::shared_ptr<SdlAudioPlayer::Mixer> m_mixer;
    int m_channel;
    std::string m_clip;
    bool m_loop = false;
    float m_pitch = 1;
    Mix_Chunk* m_chunk = nullptr;
    Uint64 m_startTicks = 0;
};

}  // namespace

SdlAudioPlayer::SdlAudioPlayer(std::filesystem::path assetsRoot, Log* log) : m_mixer(std::make_shared<Mixer>())
{
    m_mixer->root = std::move(assetsRoot);
    m_mixer->log = log ? log : &NullLog::instance();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_mixer->log->error(std::string("Audio: no audio device (") + SDL_GetError() + "); the game plays silently");
        return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        m_mixer->log->error(std::string("Audio: cannot open the audio device (") + Mix_GetError() +
                            "); the game plays silently");
        // Undoes the first step by hand, because the Mixer's destructor skips its clean-up while
        // open is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m_mixer->open = true;
    // The device may settle on other values than those asked for; the length and resampling sums
    // need the real ones.
    Mix_QuerySpec(&m_mixer->frequency, &m_mixer->format, &m_mixer->outputChannels);
    m_mixer->channelCount = Mix_AllocateChannels(-1);
    // Pushed from high to low so that channel 0 is handed out first.
    for (int c = m_mixer->channelCount - 1; c >= 0; --c) m_mixer->freeChannels.push_back(c);
    m_mixer->log->info("Audio: " + std::to_string(m_mixer->frequency) + " Hz, " +
                       std::to_string(m_mixer->outputChannels) + " channels, driver " +
                       (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"));
}

// Gives up only the player's share of the Mixer; sources still alive keep the device open and can
// go on playing.
SdlAudioPlayer::~SdlAudioPlayer() = default;

std::unique_ptr<AudioSource> SdlAudioPlayer::createSource() { return std::make_unique<SdlAudioSource>(m_mixer); }

bool SdlAudioPlayer::isOpen() const { return m_mixer->open; }
