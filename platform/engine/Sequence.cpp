/*
 * Lets coroutines wait in game time by polling: an awaiter notes in the coroutine's promise what
 * it waits for, and resumeReady() tests each such note and resumes those that are due. The
 * scheduler shares ownership of a slot per sequence, while a SequenceHandle holds only a weak
 * reference. Stopping merely marks a slot; sweep() later removes it, which destroys the coroutine
 * frame. That split lets a sequence stop itself, or its whole owner, from inside its own code.
 */
#include "platform/engine/Sequence.h"

void WaitSeconds::await_suspend(Sequence::Handle h) const
{
    auto& p = h.promise();
    p.wait = Sequence::promise_type::Wait::Seconds;
    // A tiny slack keeps sums of frame times such as 48 × 1/60 from missing 0.8 by rounding.
    p.wakeAt = p.scheduler->now() + seconds - 1e-9;
}

void WaitUntil::await_suspend(Sequence::Handle h)
{
    auto& p = h.promise();
    p.wait = Sequence::promise_type::Wait::Until;
    p.until = std::move(condition);
}

void WaitDelivered::await_suspend(Sequence::Handle h)
{
    auto& p = h.promise();
    p.wait = Sequence::promise_type::Wait::Delivered;
    p.until = std::move(condition);
}

void WaitFrame::await_suspend(Sequence::Handle h) const
{
    auto& p = h.promise();
    p.wait = Sequence::promise_type::Wait::Frame;
    // Suspended in frame 7, it wakes in frame 8; a resumeReady() still in frame 7 passes it over.
    p.wakeFrame = p.scheduler->frame() + 1;
}

void SequenceHandle::stop()
{
    if (auto s = m_slot.lock()) s->stopped = true;
}

bool SequenceHandle::running() const
{
    auto s = m_slot.lock();
    return s && !s->stopped && s->h && !s->h.done();
}

Scheduler::~Scheduler()
{
    // Destroy frames in start order so the locals of older sequences go first.
    m_slots.clear();
}

SequenceHandle Scheduler::start(Sequence seq, const void* owner)
{
    auto slot = std::make_shared<SequenceHandle::Slot>();
    slot->h = seq.release();
    slot->owner = owner;
    if (!slot->h) return {};
    // Must precede the first resume, because wait() and nextFrame() read the clock through this
    // pointer.
    slot->h.promise().scheduler = this;
    SequenceHandle handle(slot);
    m_slots.push_back(slot);
    slot->running = true;
    slot->h.resume();
    slot->running = false;
    if (slot->h.done()) {
        slot->stopped = true;
        m_needsSweep = true;
    }
    // Inside resumeReady() the sweep is put off, since removing slots would shift the indexes its
    // loop relies on.
    if (!m_resuming && m_needsSweep) sweep();
    return handle;
}

void Scheduler::stopAll(const void* owner)
{
    for (auto& s : m_slots)
        if (s->owner == owner) s->stopped = true;
    m_needsSweep = true;
    if (!m_resuming) sweep();
}

std::size_t Scheduler::resumeReady()
{
    std::size_t resumed = 0;
    m_resuming = true;
    using W = Sequence::promise_type::Wait;
    const std::size_t n = m_slots.size();  // later starts wait for the next frame
    for (std::size_t i = 0; i < n; ++i) {
        auto slot = m_slots[i];  // keep it alive while it runs
        if (slot->stopped || !slot->h || slot->h.done()) continue;
        auto& p = slot->h.promise();
        bool ready = false;
        switch (p.wait) {
        case W::None: ready = true; break;
        case W::Seconds: ready = m_time >= p.wakeAt; break;
        case W::Frame: ready = m_frame >= p.wakeFrame; break;
        case W::Until:
        case W::Delivered: ready = !p.until || p.until(); break;
        }
        // The condition just tested may itself have stopped this sequence, so the flag is read
        // again.
        if (!ready || slot->stopped) continue;
        // Cleared before resuming, as the coroutine's next co_await writes its new wait into the
        // same fields.
        p.wait = W::None;
        p.until = nullptr;
        slot->running = true;
        ++resumed;
        slot->h.resume();
        slot->running = false;
        if (slot->h.done()) {
            slot->stopped = true;
            m_needsSweep = true;
        }
    }
    m_resuming = false;
    sweep();
    return resumed;
}

void Scheduler::sweep()
{
    // SequenceHandle::stop() doesn't set the flag, so an unset flag still calls for a look through
    // the slots.
    if (!m_needsSweep) {
        bool any = false;
        for (auto& s : m_slots)
            if (s->stopped) { any = true; break; }
        if (!any) return;
    }
    m_needsSweep = false;
    std::vector<std::shared_ptr<SequenceHandle::Slot>> keep;
    keep.reserve(m_slots.size());
    for (auto& s : m_slots) {
        // A frame can't be destroyed while its code executes; a later sweep takes it.
        if (s->stopped && !s->running) continue;
        keep.push_back(std::move(s));
    }
    m_slots.swap(keep);
}

bool Scheduler::nextWake(double& at) const
{
    using W = Sequence::promise_type::Wait;
    for (const auto& slot : m_slots) {
        if (slot->stopped || !slot->h || slot->h.done()) continue;
        const auto& p = slot->h.promise();
        if (p.wait == W::Delivered) continue;
        if (p.wait != W::Seconds) return false;
        // Only ever lowers the caller's value, so pass infinity in: waits until 3.0 and 5.5 then
        // give 3.0.
        at = std::min(at, p.wakeAt);
    }
    return true;
}

std::size_t Scheduler::liveCount() const
{
    std::size_t n = 0;
    for (auto& s : m_slots)
        if (!s->stopped) ++n;
    return n;
}

void Scheduler::clear()
{
    // The list is emptied first, so destructors of sequence locals that call back into the
    // scheduler find no half-destroyed slots.
    auto slots = std::move(m_slots);
    m_slots.clear();
    slots.clear();
}
