#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "ai/search/MoveChooser.h"

// Works out a chooser's move away from the frame: on a thread of its own where the
// platform has threads, else a slice each frame (MoveChooser::step, a few milliseconds of
// work), the kept tables letting each slice go on where the last stopped. Either way the
// line is the one choose() gives, however long the work took.
//
// One at a time: a match's computer and its hint share one Thinking (and one set of
// tables), and starting a move stops the one under way. The chooser belongs to whoever
// started the move and must outlive it; nothing else may use it (or its tables) until
// the move is done or stopped.
class Thinking {
public:
    enum class Mode { Slices, Thread };
    // What a Thinking made without a mode uses: slices unless the app says it has threads
    // (the desktop does; the browser build has none, and headless runs keep to slices, so
    // a move lands on the same frame in every run).
    static void setDefaultMode(Mode mode);
    static Mode defaultMode();

    explicit Thinking(Mode mode = defaultMode());
    ~Thinking();
    Thinking(const Thinking&) = delete;
    Thinking& operator=(const Thinking&) = delete;

    // Starts working out chooser's move on board, for `owner` (any tag: who asked).
    void start(MoveChooser& chooser, const SearchBoard& board, const void* owner);
    // Called each frame by the owner: with slices, does one. True once the owner's move is
    // known (line() then gives it); false while it is being worked out, or when the move
    // under way is someone else's.
    bool poll(const void* owner);
    int line() const { return m_line; }
    // Whether a move of the owner's is under way.
    bool thinking(const void* owner) const { return m_owner == owner && m_running; }
    // Stops the move under way, if it is the owner's (any move, with nullptr).
    void stop(const void* owner = nullptr);
    Mode mode() const { return m_mode; }

private:
    void join();

    Mode m_mode;
    MoveChooser* m_chooser = nullptr;
    const void* m_owner = nullptr;
    bool m_running = false;
    int m_line = -1;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_found{-1};
};
