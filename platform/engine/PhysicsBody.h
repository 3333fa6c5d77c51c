#pragma once
#include "platform/device/Device.h"

// A point mass moved by continuous forces, stepped by the engine's fixed physics step;
// enough for a ball rolled by tilting the phone.
class PhysicsBody {
public:
    // Adds a force (in newtons) that acts through the current physics step only.
    void addForce(Vec3 force);
    // Integrates one physics step of dt seconds, then clears the forces of that step.
    void step(float dt);

    Vec3 position() const { return m_position; }
    void setPosition(Vec3 p) { m_position = p; }
    Vec3 velocity() const { return m_velocity; }
    void setVelocity(Vec3 v) { m_velocity = v; }
    // The force gathered so far for the coming step.
    Vec3 pendingForce() const { return m_force; }
    float mass() const { return m_mass; }
    // Ignored unless positive.
    void setMass(float mass);
    // Linear drag per second: without forces the speed falls by the factor 1 / (1 + drag dt)
    // each step. Ignored when negative.
    float drag() const { return m_drag; }
    void setDrag(float drag);

private:
    Vec3 m_position;
    Vec3 m_velocity;
    Vec3 m_force;
    float m_mass = 1;
    float m_drag = 0;
};
