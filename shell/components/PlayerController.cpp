/*
 * Turns the device's acceleration into a force on its object's body at each fixed step.
 */
#include "shell/components/PlayerController.h"

#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/engine/GameTime.h"
#include "platform/engine/RigidBody.h"
#include "platform/engine/Scene.h"

void PlayerController::awake()
{
    // The body of this component's own object.
    if (auto* body = scene().findComponentOn<RigidBody>(node)) rb = &body->body;
}

void PlayerController::fixedUpdate()
{
    if (!rb) return;
    Vec3 a = services().device->acceleration();
    // With speed 10 and a step of 0.02, k is 0.2; a reading of 0.5 pushes with 0.1.
    float k = speed * time().fixedDeltaTime;
    rb->addForce({a.x * k, 0, a.z * k});
}
