/*
 * Copies the node's place into the body once on waking, then has each physics step move the body
 * and write it back.
 */
#include "platform/engine/RigidBody.h"

#include "platform/engine/Scene.h"
#include "platform/ui/Node.h"

void RigidBody::awake()
{
    if (node) body.setPosition({node->position.x, node->position.y, 0});
    std::weak_ptr<void> alive = lifetime().watch();
    scene().addPhysicsStep([this, alive](float dt) {
        if (alive.expired() || !enabled()) return;
        body.step(dt);
        if (node) node->position = {body.position().x, body.position().y};
    });
}
