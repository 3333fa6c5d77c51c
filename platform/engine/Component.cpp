/*
 * Runs the enable hooks, passes timed sequences to the scheduler under this component as owner,
 * and reaches engine services through m_engine. That pointer is null during construction, so the
 * accessors may be used from awake() on, not in a constructor.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"

Component::~Component() = default;

void Component::setEnabled(bool on)
{
    if (m_enabled == on) return;
    m_enabled = on;
    // The flag still changes after destruction, but no hook runs.
    if (m_destroyed) return;
    if (on) onEnable();
    else onDisable();
}

SequenceHandle Component::startSequence(Sequence seq)
{
    // Without a scheduler the sequence is dropped and the handle is empty.
    if (!m_scheduler || m_destroyed) return {};
    return m_scheduler->start(std::move(seq), this);
}

void Component::stopAllSequences()
{
    if (m_scheduler) m_scheduler->stopAll(this);
}

Scene& Component::scene() const
{
    return m_scene ? *m_scene : m_engine->scene();
}

Ui& Component::ui() const
{
    return scene().ui();
}

Services& Component::services() const
{
    return m_engine->services();
}

const GameTime& Component::time() const
{
    return m_engine->time();
}

Random& Component::random() const
{
    return m_engine->random();
}
