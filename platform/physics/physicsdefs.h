// The plain records that describe rigid bodies, their shapes and joints to the physics world.
#pragma once

#include <cstdint>

namespace Platform {

class PhysicsBody;

struct PhysicsVec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// Two shapes collide when they share no negative group index and each one's category bits
// meet the other's mask; a shared positive group index always collides.
struct PhysicsFilter {
    uint16_t categoryBits = 0x0001;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
};

struct PhysicsShapeDef {
    float density = 0.0f;
    float friction = 0.2f;
    float restitution = 0.0f;
    // A sensor reports overlaps but never pushes.
    bool isSensor = false;
    PhysicsFilter filter;
};

constexpr int32_t PHYSICS_MAX_POLYGON_VERTICES = 8;

// A convex polygon of 3 to 8 vertices in body coordinates.
struct PhysicsPolygonDef : PhysicsShapeDef {
    // A box of half-width hx and half-height hy about the body's origin.
    void SetAsBox(float hx, float hy);
    // The same box moved to the centre and turned by the angle.
    void SetAsBox(float hx, float hy, PhysicsVec2 center, float angle);

    int32_t vertexCount = 0;
    PhysicsVec2 vertices[PHYSICS_MAX_POLYGON_VERTICES];
};

struct PhysicsCircleDef : PhysicsShapeDef {
    float radius = 1.0f;
    PhysicsVec2 localPosition;
};

struct PhysicsBodyDef {
    PhysicsVec2 position;
    float angle = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    // The body starts asleep.
    bool isSleeping = false;
    bool fixedRotation = false;
    bool isBullet = false;
    // Not owned; handed back by PhysicsBody::UserData.
    void* userData = nullptr;
};

// Pins two bodies together at one point; they may turn about it within limits, driven by a motor.
struct PhysicsRevoluteJointDef {
    // Fills the bodies and both local anchors from one anchor in world coordinates, and the
    // reference angle from the bodies' present angles.
    void Initialize(PhysicsBody* first, PhysicsBody* second, PhysicsVec2 anchor);

    PhysicsBody* body1 = nullptr;
    PhysicsBody* body2 = nullptr;
    PhysicsVec2 localAnchor1;
    PhysicsVec2 localAnchor2;
    float referenceAngle = 0.0f;
    bool collideConnected = false;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

} // namespace Platform
