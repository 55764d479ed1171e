// A physics world: gravity, a ground body, the bodies and joints in it, and its time steps.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/physics/physicsdefs.h"

namespace Platform {

class PhysicsBody;
class PhysicsRevoluteJoint;

// The world owns its bodies and joints: destroying a body also destroys its joints, and the
// world's destructor destroys everything left. The world has no bounds.
class PhysicsWorld {
public:
    // With doSleep, bodies that come to rest fall asleep and cost nothing until woken.
    PhysicsWorld(PhysicsVec2 gravity, bool doSleep);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Null for a position or angle that is not finite.
    PhysicsBody* CreateBody(const PhysicsBodyDef& def);
    void DestroyBody(PhysicsBody* body);
    // Null when the two bodies are missing or the same, a value is not finite, or an enabled
    // limit has its lower angle above its upper one.
    PhysicsRevoluteJoint* CreateJoint(const PhysicsRevoluteJointDef& def);
    void DestroyJoint(PhysicsRevoluteJoint* joint);

    // A static body at the origin, there from the start, to pin things to the world.
    PhysicsBody* GetGroundBody() const { return fGround; }
    // Advances by dt seconds, iterating the velocity and position constraints that many times.
    void Step(float dt, int32_t iterations);
    // Bodies in the world, the ground body included.
    int32_t GetBodyCount() const;

private:
    struct Engine;
    std::unique_ptr<Engine> fEngine;
    PhysicsBody* fGround;
};

} // namespace Platform
