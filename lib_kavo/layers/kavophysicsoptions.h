// A layer's physics settings: how its body is made, moves, respawns and pushes others.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"

struct KavoPhysicsOptions {
    // The two channels hold their default keys at frame 0.
    KavoPhysicsOptions();
    // A script that kept the record or its velocity gets "object no longer exists" afterwards.
    ~KavoPhysicsOptions();

    // The layer takes part when its group runs physics.
    bool fPhysicsEnabled = true;
    bool fStaticBody = false;
    // The body starts asleep, and falls asleep again at each respawn.
    bool fSleeping = false;
    // Frames between respawns; 0 never.
    int32_t fRespawnInterval = 0;
    // Layer units per frame step; 5 times that in physics units.
    QV_Vector2 fInitialVelocity;
    float fDensity = 1.0f;
    float fFriction = 0.3f;
    float fRestitution = 0.5f;
    // The body is pinned at the layer's origin by a revolute joint.
    bool fPivotOnOrigin = false;
    bool fEnableMotor = false;
    AnimVal fMotorSpeed;
    float fMotorTorque = 10000.0f;
    // The layer acts as a force field.
    bool fForceObject = false;
    AnimVec2 fForceVector;
};
