#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/PhysicsBody.h"

// Gives a UI object a physics body: each physics step integrates the body and moves the
// object by the body's x and y (in screen pixels).
class RigidBody : public Component {
public:
    PhysicsBody body;
    void awake() override;
};
