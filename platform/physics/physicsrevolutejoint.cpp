// PhysicsRevoluteJoint over the engine's revolute joint, and the joint record's set-up.
#include "platform/physics/physicsrevolutejoint.h"

#include <cmath>

#include <box2d/box2d.h>

#include "platform/physics/physicsbody.h"

namespace Platform {

// Fills a joint record from two bodies and a world anchor, and passes calls on a finished joint to
// the engine joint it wraps. The record is plain data: nothing is joined until
// PhysicsWorld::CreateJoint reads it.
void PhysicsRevoluteJointDef::Initialize(PhysicsBody* first, PhysicsBody* second, PhysicsVec2 anchor)
{
    body1 = first;
    body2 = second;
    // A null body is stored all the same, so CreateJoint refuses the record; the anchors and the
    // reference angle keep their earlier values.
    if (!first || !second)
        return;
    b2Vec2 point(anchor.x, anchor.y);
    b2Vec2 a = first->fBody->GetLocalPoint(point);
    b2Vec2 b = second->fBody->GetLocalPoint(point);
    localAnchor1 = {a.x, a.y};
    localAnchor2 = {b.x, b.y};
    // The joint reads 0 in the present pose: bodies at 0.5 and 0.75 radians give 0.25, and limits
    // count from there.
    referenceAngle = second->fBody->GetAngle() - first->fBody->GetAngle();
}

float PhysicsRevoluteJoint::GetJointAngle() const
{
    return fJoint->GetJointAngle();
}

float PhysicsRevoluteJoint::GetJointSpeed() const
{
    return fJoint->GetJointSpeed();
}

void PhysicsRevoluteJoint::EnableMotor(bool on)
{
    fJoint->EnableMotor(on);
}

bool PhysicsRevoluteJoint::IsMotorEnabled() const
{
    return fJoint->IsMotorEnabled();
}

void PhysicsRevoluteJoint::SetMotorSpeed(float speed)
{
    if (std::isfinite(speed))
        fJoint->SetMotorSpeed(speed);
}

float PhysicsRevoluteJoint::GetMotorSpeed() const
{
    return fJoint->GetMotorSpeed();
}

void PhysicsRevoluteJoint::SetMaxMotorTorque(float torque)
{
    if (std::isfinite(torque))
        fJoint->SetMaxMotorTorque(torque);
}

void PhysicsRevoluteJoint::EnableLimit(bool on)
{
    fJoint->EnableLimit(on);
}

bool PhysicsRevoluteJoint::IsLimitEnabled() const
{
    return fJoint->IsLimitEnabled();
}

void PhysicsRevoluteJoint::SetLimits(float lower, float upper)
{
    // Equal limits pass and hold the joint at one angle.
    if (std::isfinite(lower) && std::isfinite(upper) && lower <= upper)
        fJoint->SetLimits(lower, upper);
}

} // namespace Platform
