// A rigid body of a physics world, with the shapes that give it its outline and mass.
#pragma once

#include "platform/physics/physicsdefs.h"

class b2Body;

namespace Platform {

class PhysicsWorld;
// A shape attached to a body; only ever handed back to the body that made it.
class PhysicsShape;

// A body without mass stands still (it is static); SetMassFromShapes makes a body with dense
// shapes move. Positions are in physics units, angles in radians. Every setter ignores values
// that are not finite, since the engine underneath ends the program on them.
class PhysicsBody {
public:
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    // Null when the engine could not take the shape: a polygon of fewer than 3 or more than 8
    // vertices, one that has fewer than 3 corners once points closer than 0.0025 are merged,
    // one whose area is not above 1.2e-7, or a value that is not finite. Boxes are polygons too,
    // so a box thinner than 0.0025 is refused.
    PhysicsShape* CreateShape(const PhysicsPolygonDef& def);
    // Null for a radius or position that is not finite, a negative radius, or an area not above
    // 1.2e-7 with a density above 0.
    PhysicsShape* CreateShape(const PhysicsCircleDef& def);
    void DestroyShape(PhysicsShape* shape);
    // The body moves when its shapes give it mass, else it is static. Shapes made or destroyed
    // change the mass only through this. A body whose shapes lie so far from its origin that
    // its own inertia is lost to rounding is kept from turning.
    void SetMassFromShapes();

    // The body's shapes, in the order they were made.
    int32_t CountShapes() const;
    // Shape i as a polygon record: its corners in body coordinates, counter-clockwise, with its
    // density, friction, restitution, sensor flag and filter. False for a circle or an index
    // outside the list.
    bool GetPolygon(int32_t index, PhysicsPolygonDef& def) const;

    PhysicsVec2 GetPosition() const;
    float GetAngle() const;
    PhysicsVec2 GetWorldCenter() const;
    float GetMass() const;
    // False, with nothing changed, for a position or angle that is not finite.
    bool SetXForm(PhysicsVec2 position, float angle);
    void SetLinearVelocity(PhysicsVec2 velocity);
    PhysicsVec2 GetLinearVelocity() const;
    void SetAngularVelocity(float omega);
    float GetAngularVelocity() const;
    // Pushes at a world point (the centre of mass pushes without turning) and wakes the body.
    void ApplyImpulse(PhysicsVec2 impulse, PhysicsVec2 point);
    void ApplyForce(PhysicsVec2 force, PhysicsVec2 point);

    bool IsStatic() const;
    bool IsSleeping() const;
    void WakeUp();
    // Also stops the body: velocities, force and torque become 0.
    void PutToSleep();

    void* GetUserData() const { return fUserData; }
    PhysicsWorld* GetWorld() const { return fWorld; }

private:
    friend class PhysicsWorld;
    friend class PhysicsRevoluteJoint;
    friend struct PhysicsRevoluteJointDef;

    PhysicsBody(PhysicsWorld* world, b2Body* body, void* userData)
        : fWorld(world), fBody(body), fUserData(userData) {}
    ~PhysicsBody() = default;

    PhysicsWorld* fWorld;
    // Owned by the engine's world.
    b2Body* fBody;
    void* fUserData;
};

} // namespace Platform
