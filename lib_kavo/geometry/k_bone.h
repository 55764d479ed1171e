// One bone of a skeleton: a named, animated transform with its links, limits, physics and
// dynamics settings, and the matrices the skeleton computes for it.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/forward.h"

// Bone indices refer to the owning skeleton's bone array, -1 for none. Angles are radians,
// counter-clockwise; positions lie in the parent bone's moved frame. The rest value of a
// channel is its value at its first key.
class K_Bone {
public:
    explicit K_Bone(int32_t frame);
    ~K_Bone();
    K_Bone(const K_Bone&) = delete;
    K_Bone& operator=(const K_Bone&) = delete;

    const QV_String& Name() const { return fName; }
    // Double quotes are removed, since the name is written quoted.
    void SetName(const char* name);

    // One bone record; bone indices of 0 or more read have indexBase added.
    bool Load(QV_IoStream& stream, int32_t indexBase);
    // One bone record in the current version's form, at the stream's indentation.
    void Save(QV_IoStream& stream);

    // Copies the keys after the first of every animated transform channel of the source;
    // the position keys only when |factor| > 0.000001, relative to the frame-0 values when
    // the factor is positive. The motor speed is not copied.
    void CopyAnimPos(K_Bone* source, float factor);

    // A channel's rest value: its value at its first key.
    static float RestValue(AnimVal& channel);
    static QV_Vector2 RestValue(AnimVec2& channel);

    bool fSelected;
    QV_String fName;
    int32_t fParent;
    int32_t fAngleControlParent;
    float fAngleControlScale;
    int32_t fPosControlParent;
    QV_Vector2 fPosControlScale;
    int32_t fScaleControlParent;
    float fScaleControlScale;
    float fLength;
    // Reach of the bone's influence in flexible and region binding.
    float fStrength;
    float fPhysicsRadius;
    bool fPhysicsReturnToZero;
    AnimVal fPhysicsMotorSpeed;
    float fPhysicsTorque;
    bool fPhysicsLockTip;
    // Added to the position when the matrices are built.
    QV_Vector2 fOffset;
    AnimVec2 fAnimPos;
    AnimVal fAnimAngle;
    AnimVal fAnimScale;
    // Angle limits, relative to the rest angle, in force while fConstraints is set.
    bool fConstraints;
    float fMinConstraint;
    float fMaxConstraint;
    // The current values the matrices are built from.
    QV_Vector2 fPos;
    float fAngle;
    float fScale;
    // Scratch values of the editing tools.
    QV_Vector2 fTempPos;
    float fTempLength;
    float fTempAngle;
    float fTempScale;
    AnimBool fIKLock;
    AnimVec2 fIKParentTarget;
    AnimVal fIKGlobalAngle;
    AnimBool fBoneDynamics;
    float fTorqueForce;
    float fSpringForce;
    float fDampingForce;
    // Bone dynamics state: the base and tip of the last step, the simulated angle, the drag
    // torque and the angular velocity.
    QV_Vector2 fDynBase;
    QV_Vector2 fDynTip;
    float fDynAngle;
    float fDynTorque;
    float fDynVelocity;
    // Built in the current update pass.
    bool fUpdated;
    // Rest-pose frame of the bone.
    QV_Matrix fRestMatrix;
    // Current frame of the bone, with its own scale, and without it for the children.
    QV_Matrix fMovedMatrix;
    QV_Matrix fChildMovedMatrix;
    // Maps a point bound in the rest pose to its current position, and without the bone's
    // own scale for the children.
    QV_Matrix fPtMatrix;
    QV_Matrix fChildPtMatrix;
    // Owned by the bone layer's physics.
    void* fPhysicsBody;
    void* fPhysicsJoint;
    QV_Vector2 fPhysicsAnchor;
    // Weight in the last flexible-binding evaluation.
    float fFlexiWeight;
    // The rest segment, as of the last full update.
    QV_Vector2 fRestBase;
    QV_Vector2 fRestTip;
    // The skeleton holding the bone; not owned.
    K_Skeleton* fSkeleton;
};
