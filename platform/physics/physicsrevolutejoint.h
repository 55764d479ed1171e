// A joint that pins two bodies at one point, with angle limits and a motor.
#pragma once

class b2RevoluteJoint;

namespace Platform {

class PhysicsWorld;

class PhysicsRevoluteJoint {
public:
    PhysicsRevoluteJoint(const PhysicsRevoluteJoint&) = delete;
    PhysicsRevoluteJoint& operator=(const PhysicsRevoluteJoint&) = delete;

    // The second body's angle relative to the first, less the reference angle.
    float GetJointAngle() const;
    float GetJointSpeed() const;
    void EnableMotor(bool on);
    bool IsMotorEnabled() const;
    // Values that are not finite are ignored.
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const;
    void SetMaxMotorTorque(float torque);
    void EnableLimit(bool on);
    bool IsLimitEnabled() const;
    // Ignored unless lower <= upper, both finite.
    void SetLimits(float lower, float upper);

private:
    friend class PhysicsWorld;

    explicit PhysicsRevoluteJoint(b2RevoluteJoint* joint) : fJoint(joint) {}
    ~PhysicsRevoluteJoint() = default;

    // Owned by the engine's world.
    b2RevoluteJoint* fJoint;
};

} // namespace Platform
