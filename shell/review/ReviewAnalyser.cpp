/*
 * Runs one MatchAnalysis, on a detached thread or one slice per poll(), and passes its results
 * through Shared. publish() copies them in under the lock and raises version; poll() copies them
 * out only when version differs from m_seen. The thread holds its own pointers to the analysis and
 * to Shared, so both stay alive if the analyser is destroyed first.
 */
#include "shell/review/ReviewAnalyser.h"

#ifndef __EMSCRIPTEN__
#include <thread>
#endif

ReviewAnalyser::Mode ReviewAnalyser::platformMode()
{
#ifdef __EMSCRIPTEN__
    return Mode::Slices;
#else
    return Mode::Thread;
#endif
}

void ReviewAnalyser::publish(Shared& shared, const MatchAnalysis& analysis)
{
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.verdicts = analysis.verdicts();
    shared.finished = analysis.finished();
    shared.done = analysis.done();
    ++shared.version;
}

ReviewAnalyser::ReviewAnalyser(const PlayedMatch& match, Mode mode) : m_mode(mode), m_shared(std::make_shared<Shared>())
{
#ifdef __EMSCRIPTEN__
    m_mode = Mode::Slices;
#endif
    if (m_mode == Mode::Slices) {
        // A smaller table: it is made on the frame thread, in one slice of its own.
        m_sliced = std::make_unique<MatchAnalysis>(match, MatchAnalysis::Limits{18, 600, 3});
        m_total = m_sliced->total();
        publish(*m_shared, *m_sliced);
        return;
    }
#ifndef __EMSCRIPTEN__
    // The replay of the match is cheap; the tables and the search happen on the thread.
    auto analysis = std::make_shared<MatchAnalysis>(match, MatchAnalysis::Limits{20, 20000, 1});
    m_total = analysis->total();
    publish(*m_shared, *analysis);
    std::thread([shared = m_shared, analysis] {
        // Reading finished here needs no lock, since only this thread writes it once running. The
        // publish after the loop makes sure that done gets across.
        while (!shared->stop.load() && analysis->step(std::chrono::milliseconds(50)))
            if (analysis->finished() != shared->finished) publish(*shared, *analysis);
        publish(*shared, *analysis);
    }).detach();
#endif
}

ReviewAnalyser::~ReviewAnalyser()
{
    m_shared->stop.store(true);
}

bool ReviewAnalyser::poll()
{
    if (m_sliced && !m_sliced->done()) {
        const int before = m_sliced->finished();
        m_sliced->step(kSlice);
        if (m_sliced->finished() != before || m_sliced->done()) publish(*m_shared, *m_sliced);
    }
    std::lock_guard<std::mutex> hold(m_shared->lock);
    // m_seen starts at ~0u and the constructor publishes version 1, so the first poll() returns
    // true.
    if (m_shared->version == m_seen) return false;
    m_seen = m_shared->version;
    m_verdicts = m_shared->verdicts;
    m_finished = m_shared->finished;
    m_done = m_shared->done;
    return true;
}
