/*
 * Sums the forces added between steps and spends them in step(), which updates velocity before
 * position. The setters ignore unusable values and keep the previous one.
 */
#include "platform/engine/PhysicsBody.h"

#include <cmath>

void PhysicsBody::addForce(Vec3 force)
{
    m_force.x += force.x;
    m_force.y += force.y;
    m_force.z += force.z;
}

void PhysicsBody::setMass(float mass)
{
    if (mass > 0 && std::isfinite(mass)) m_mass = mass;
}

void PhysicsBody::setDrag(float drag)
{
    if (drag >= 0 && std::isfinite(drag)) m_drag = drag;
}

void PhysicsBody::step(float dt)
{
    if (dt > 0 && std::isfinite(dt)) {
        // Semi-implicit Euler: the new velocity moves the body, which keeps a rolling ball stable.
        float damp = 1.f / (1.f + m_drag * dt);
        // Dividing by 1 + drag * dt keeps the factor above 0 and at most 1, so drag cannot reverse
        // the motion; drag 1 with dt 0.02 gives about 0.98.
        m_velocity.x = (m_velocity.x + m_force.x / m_mass * dt) * damp;
        m_velocity.y = (m_velocity.y + m_force.y / m_mass * dt) * damp;
        m_velocity.z = (m_velocity.z + m_force.z / m_mass * dt) * damp;
        m_position.x += m_velocity.x * dt;
        m_position.y += m_velocity.y * dt;
        m_position.z += m_velocity.z * dt;
    }
    // Forces are cleared even when dt was refused, so they do not pile up into a later step.
    m_force = Vec3{};
}
