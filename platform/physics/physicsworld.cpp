// PhysicsWorld over the engine's world. Our wrappers ride in the engine's user data, so a
// body or joint the engine destroys can be matched to its wrapper.
#include "platform/physics/physicsworld.h"

#include <cmath>

#include <box2d/box2d.h>

#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsrevolutejoint.h"

namespace Platform {

// Pairs each engine body and joint with a wrapper allocated here. Creation checks the record,
// makes the engine object, then the wrapper, and stores the wrapper's address in the engine
// object. Destruction finds wrappers through the engine's own lists, so they must be deleted while
// those lists can still be walked.
struct PhysicsWorld::Engine {
    explicit Engine(const b2Vec2& gravity) : world(gravity) {}
    b2World world;
};

namespace {

bool IsFinite(PhysicsVec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

PhysicsWorld::PhysicsWorld(PhysicsVec2 gravity, bool doSleep)
    : fEngine(std::make_unique<Engine>(b2Vec2(gravity.x, gravity.y))), fGround(nullptr)
{
    fEngine->world.SetAllowSleeping(doSleep);
    // The default record holds only finite values, so it passes CreateBody's checks. Made this
    // way, the ground body has a wrapper that the destructor frees like the others.
    fGround = CreateBody(PhysicsBodyDef());
}

PhysicsWorld::~PhysicsWorld()
{
    // The engine frees its own bodies and joints with the world; only the wrappers are ours.
    for (b2Joint* j = fEngine->world.GetJointList(); j; j = j->GetNext())
        delete reinterpret_cast<PhysicsRevoluteJoint*>(j->GetUserData().pointer);
    // Deleting a wrapper leaves the engine body intact, so the walk can still read the next
    // pointer. fEngine, being a member, goes only after this destructor's body has run.
    for (b2Body* b = fEngine->world.GetBodyList(); b; b = b->GetNext())
        delete reinterpret_cast<PhysicsBody*>(b->GetUserData().pointer);
}

PhysicsBody* PhysicsWorld::CreateBody(const PhysicsBodyDef& def)
{
    if (!IsFinite(def.position) || !std::isfinite(def.angle) || !std::isfinite(def.linearDamping) ||
        !std::isfinite(def.angularDamping))
        return nullptr;
    b2BodyDef bodyDef;
    bodyDef.type = b2_staticBody;
    bodyDef.position.Set(def.position.x, def.position.y);
    bodyDef.angle = def.angle;
    bodyDef.linearDamping = def.linearDamping;
    bodyDef.angularDamping = def.angularDamping;
    bodyDef.allowSleep = def.allowSleep;
    bodyDef.awake = !def.isSleeping;
    bodyDef.fixedRotation = def.fixedRotation;
    bodyDef.bullet = def.isBullet;
    b2Body* engineBody = fEngine->world.CreateBody(&bodyDef);
    PhysicsBody* body = new PhysicsBody(this, engineBody, def.userData);
    // The engine's slot holds an integer, hence the cast. It is taken by the wrapper, so the
    // caller's own user data is kept in the wrapper instead.
    engineBody->GetUserData().pointer = reinterpret_cast<uintptr_t>(body);
    return body;
}

void PhysicsWorld::DestroyBody(PhysicsBody* body)
{
    // The ground body stays because GetGroundBody keeps handing it out. The body must still be
    // alive here, as its fWorld is read.
    if (!body || body->fWorld != this || body == fGround)
        return;
    // The engine destroys attached joints along with the body, so their wrappers go first, while
    // the edge list still leads to them. Pointers to those joints are invalid afterwards.
    for (b2JointEdge* edge = body->fBody->GetJointList(); edge; edge = edge->next)
        delete reinterpret_cast<PhysicsRevoluteJoint*>(edge->joint->GetUserData().pointer);
    fEngine->world.DestroyBody(body->fBody);
    delete body;
}

PhysicsRevoluteJoint* PhysicsWorld::CreateJoint(const PhysicsRevoluteJointDef& def)
{
    if (!def.body1 || !def.body2 || def.body1 == def.body2 || def.body1->fWorld != this ||
        def.body2->fWorld != this)
        return nullptr;
    if (!IsFinite(def.localAnchor1) || !IsFinite(def.localAnchor2) || !std::isfinite(def.referenceAngle) ||
        !std::isfinite(def.lowerAngle) || !std::isfinite(def.upperAngle) || !std::isfinite(def.motorSpeed) ||
        !std::isfinite(def.maxMotorTorque))
        return nullptr;
    if (def.enableLimit && def.lowerAngle > def.upperAngle)
        return nullptr;
    b2RevoluteJointDef jointDef;
    jointDef.bodyA = def.body1->fBody;
    jointDef.bodyB = def.body2->fBody;
    jointDef.localAnchorA.Set(def.localAnchor1.x, def.localAnchor1.y);
    jointDef.localAnchorB.Set(def.localAnchor2.x, def.localAnchor2.y);
    jointDef.referenceAngle = def.referenceAngle;
    jointDef.collideConnected = def.collideConnected;
    jointDef.enableLimit = def.enableLimit;
    jointDef.lowerAngle = def.lowerAngle;
    jointDef.upperAngle = def.upperAngle;
    jointDef.enableMotor = def.enableMotor;
    jointDef.motorSpeed = def.motorSpeed;
    jointDef.maxMotorTorque = def.maxMotorTorque;
    // The definition's type makes the engine build a revolute joint, which is what allows the
    // downcast.
    auto* engineJoint = static_cast<b2RevoluteJoint*>(fEngine->world.CreateJoint(&jointDef));
    PhysicsRevoluteJoint* joint = new PhysicsRevoluteJoint(engineJoint);
    engineJoint->GetUserData().pointer = reinterpret_cast<uintptr_t>(joint);
    return joint;
}

void PhysicsWorld::DestroyJoint(PhysicsRevoluteJoint* joint)
{
    if (!joint)
        return;
    // Only a joint found in this world's list is destroyed; one from another world is left alone.
    // The wrapper must still be alive, since its fJoint is read.
    for (b2Joint* j = fEngine->world.GetJointList(); j; j = j->GetNext()) {
        if (j == joint->fJoint) {
            fEngine->world.DestroyJoint(j);
            delete joint;
            // Leave at once: j has been freed, and the loop's step would read its next pointer.
            return;
        }
    }
}

void PhysicsWorld::Step(float dt, int32_t iterations)
{
    // A dt of 0 passes: the engine then updates contacts but moves nothing.
    if (!std::isfinite(dt) || dt < 0.0f)
        return;
    fEngine->world.Step(dt, iterations, iterations);
}

int32_t PhysicsWorld::GetBodyCount() const
{
    return fEngine->world.GetBodyCount();
}

} // namespace Platform
