// Forward declarations of the physics adapter's classes.
#pragma once

namespace Platform {
class PhysicsBody;
class PhysicsRevoluteJoint;
class PhysicsShape;
class PhysicsWorld;
struct PhysicsBodyDef;
struct PhysicsCircleDef;
struct PhysicsFilter;
struct PhysicsPolygonDef;
struct PhysicsRevoluteJointDef;
struct PhysicsShapeDef;
struct PhysicsVec2;
} // namespace Platform
