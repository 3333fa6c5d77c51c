#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "core/board/PlayedMatch.h"
#include "shell/review/MatchAnalysis.h"

// Runs a match's analysis off the frame loop and hands its verdicts to the review screen.
// Where the platform has threads it works on a thread of its own; otherwise (the browser
// build) in slices of a few milliseconds on each frame. Either way a frame never waits on
// it: the screen picks up what is ready, once a frame.
class ReviewAnalyser {
public:
    enum class Mode { Thread, Slices };
    // The slice of one frame in the slices mode.
    static constexpr std::chrono::microseconds kSlice{3000};

    ReviewAnalyser(const PlayedMatch& match, Mode mode);
    // Leaves a running thread to finish its piece and stop on its own; nothing waits here.
    ~ReviewAnalyser();
    ReviewAnalyser(const ReviewAnalyser&) = delete;
    ReviewAnalyser& operator=(const ReviewAnalyser&) = delete;

    // The mode this platform runs in.
    static Mode platformMode();

    // Called once a frame: in the slices mode, does one slice; then takes what is ready.
    // True when the verdicts changed since the last call.
    bool poll();
    const std::vector<LineVerdict>& verdicts() const { return m_verdicts; }
    bool done() const { return m_done; }
    int finished() const { return m_finished; }
    int total() const { return m_total; }

private:
    struct Shared {
        std::mutex lock;
        std::vector<LineVerdict> verdicts;
        int finished = 0;
        bool done = false;
        unsigned version = 0;
        std::atomic<bool> stop{false};
    };
    static void publish(Shared& shared, const MatchAnalysis& analysis);

    Mode m_mode;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<MatchAnalysis> m_sliced;
    std::vector<LineVerdict> m_verdicts;
    unsigned m_seen = ~0u;
    int m_finished = 0;
    int m_total = 0;
    bool m_done = false;
};
