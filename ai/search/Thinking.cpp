/*
 * Runs one chooser at a time, on a worker thread or in slices driven by poll(). The caller's side
 * alone handles the owner, m_running and m_line; the worker reports through the atomics.
 */
#include "ai/search/Thinking.h"

#include <system_error>

namespace {
std::atomic<Thinking::Mode> g_defaultMode{Thinking::Mode::Slices};
}

void Thinking::setDefaultMode(Mode mode)
{
    // Reaches only objects made later without a mode, since each copies its mode when constructed.
    g_defaultMode = mode;
}

Thinking::Mode Thinking::defaultMode()
{
    return g_defaultMode;
}

Thinking::Thinking(Mode mode) : m_mode(mode) {}

Thinking::~Thinking()
{
    stop();
}

void Thinking::join()
{
    if (m_worker.joinable()) m_worker.join();
}

void Thinking::stop(const void* owner)
{
    if (!m_running || (owner && owner != m_owner)) return;
    // The thread looks at the flag between slices, so this waits for one slice at most.
    m_cancel = true;
    join();
    m_running = false;
    m_owner = nullptr;
    m_chooser = nullptr;
}

void Thinking::start(MoveChooser& chooser, const SearchBoard& board, const void* owner)
{
    stop();
    // Assigning over a std::thread that is still joinable would end the program.
    join();
    m_chooser = &chooser;
    m_owner = owner;
    m_running = true;
    m_line = -1;
    m_cancel = false;
    m_done = false;
    m_found = -1;
    if (m_mode == Mode::Thread) {
        try {
            // The board is captured by value, so the caller's may change or go away meanwhile; the
            // chooser is only referred to.
            m_worker = std::thread([this, &chooser, board] {
                chooser.begin(board);
                while (!m_cancel && !chooser.step()) {
                }
                if (m_cancel) return;
                // Set before m_done, so a poll() that sees m_done also finds the line.
                m_found = chooser.line();
                m_done = true;
            });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: the frames do the work.
            m_mode = Mode::Slices;
        }
    }
    chooser.begin(board);
}

bool Thinking::poll(const void* owner)
{
    if (owner != m_owner || !m_running) return false;
    if (m_mode == Mode::Thread) {
        if (!m_done) return false;
        join();
        m_line = m_found;
    } else {
        if (!m_chooser->step()) return false;
        m_line = m_chooser->line();
    }
    m_running = false;
    m_owner = nullptr;
    m_chooser = nullptr;
    return true;
}
