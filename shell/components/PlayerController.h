#pragma once
#include "platform/engine/Component.h"

class PhysicsBody;

// Rolls its object by tilting the phone: the sideways and forward tilt push the body.
class PlayerController : public Component {
public:
    PhysicsBody* rb = nullptr;
    float speed = 10;

    void awake() override;
    void fixedUpdate() override;
};
