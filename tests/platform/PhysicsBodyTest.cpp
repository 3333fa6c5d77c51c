/*
 * Checks the motion of a body against numbers worked out by hand: a step turns the gathered force
 * and the drag into a new velocity, then moves the body with that new velocity.
 */
#include <gtest/gtest.h>

#include "platform/engine/PhysicsBody.h"

TEST(PhysicsBody, AForceActsForOneStepOnly)
{
    PhysicsBody body;
    body.setMass(2);
    body.addForce({1, 0, -4});
    body.addForce({1, 0, 0});  // forces of one step add up: (2, 0, -4)
    body.step(0.5f);
    // a = F / m = (1, 0, -2); v = a dt; x = v dt.
    EXPECT_FLOAT_EQ(body.velocity().x, 0.5f);
    EXPECT_FLOAT_EQ(body.velocity().z, -1.f);
    EXPECT_FLOAT_EQ(body.position().x, 0.25f);
    EXPECT_FLOAT_EQ(body.position().z, -0.5f);
    EXPECT_FLOAT_EQ(body.pendingForce().x, 0.f);

    body.step(0.5f);  // no force: the body coasts
    EXPECT_FLOAT_EQ(body.velocity().x, 0.5f);
    EXPECT_FLOAT_EQ(body.position().x, 0.5f);
    EXPECT_FLOAT_EQ(body.position().z, -1.f);
}

TEST(PhysicsBody, DragSlowsACoastingBody)
{
    PhysicsBody body;
    body.setVelocity({10, 0, 0});
    body.setDrag(1);
    body.step(0.5f);
    // Drag divides the speed by 1 + drag * dt: 10 / 1.5 is about 6.67, and the move uses this
    // slowed speed, about 3.33.
    EXPECT_FLOAT_EQ(body.velocity().x, 10.f / 1.5f);
    EXPECT_FLOAT_EQ(body.position().x, 0.5f * 10.f / 1.5f);
}

TEST(PhysicsBody, IgnoresBadMassDragAndSteps)
{
    PhysicsBody body;
    // Refused values leave the defaults in place: mass 1 and drag 0.
    body.setMass(0);
    body.setMass(-3);
    body.setDrag(-1);
    EXPECT_FLOAT_EQ(body.mass(), 1.f);
    EXPECT_FLOAT_EQ(body.drag(), 0.f);
    body.addForce({4, 0, 0});
    // A negative step moves nothing, even with a force waiting.
    body.step(-1);
    EXPECT_FLOAT_EQ(body.position().x, 0.f);
    EXPECT_FLOAT_EQ(body.velocity().x, 0.f);
}
