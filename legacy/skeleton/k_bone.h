// kavo_v4::K_Bone: one bone of an older skeleton, read from its older record and written as the
// current bone record, with the matrices the skeleton builds for it.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "legacy/channels/animbool.h"
#include "legacy/channels/animval.h"
#include "legacy/channels/animvec2.h"
#include "legacy/forward.h"

namespace kavo_v4 {

// Bone indices name bones of the owning skeleton, -1 for none. Angles are radians,
// counter-clockwise; a bone's rest values are its channels' values at frame 0.
class K_Bone {
public:
    explicit K_Bone(K_Skeleton* skeleton = nullptr);
    K_Bone(const K_Bone&) = delete;
    K_Bone& operator=(const K_Bone&) = delete;

    // A parent of 0 or more moves behind the baseIndex bones already present; the control bones
    // do not. Before format 9 a record has no scale control and no scale channel.
    bool Load(QV_IoStream& stream, bool withSelection, int32_t baseIndex);
    // The current record, with the fields the older bone lacks filled in.
    void Save(QV_IoStream& stream);
    // The posed frame applied to (x, 0): 0 gives the bone's base, its length its tip.
    QV_Vector2 PosedPoint(float x) const;

    bool fSelected;
    QV_String fName;
    int32_t fParent;
    int32_t fAngleControlBone;
    float fAngleControlFactor;
    int32_t fPosControlBone;
    QV_Vector2 fPosControlFactor;
    int32_t fScaleControlBone;
    float fScaleControlFactor;
    float fLength;
    AnimVec2 fAnimPos;
    AnimVal fAnimAngle;
    AnimVal fAnimScale;
    // Angle limits relative to the rest angle.
    bool fConstraints;
    float fMinAngle;
    float fMaxAngle;
    // The values the matrices are built from.
    QV_Vector2 fPos;
    float fAngle;
    float fScale;
    AnimBool fIKLock;
    // Where the parent's tip goes while the lock holds, and the bone's own direction then.
    AnimVec2 fIKTarget;
    AnimVal fIKAngle;
    bool fUpdated;
    // Bone frame to layer at rest and posed; the deformation carries rest points to posed ones.
    // The forms without the bone's own scale are what its children start from.
    QV_Matrix fRestMatrix;
    QV_Matrix fPosedMatrix;
    QV_Matrix fDeformMatrix;
    QV_Matrix fPosedNoScaleMatrix;
    QV_Matrix fDeformNoScaleMatrix;
    QV_Vector2 fRestStart;
    QV_Vector2 fRestEnd;
    // Scratch of the flexible binding.
    float fFlexWeight;
    K_Skeleton* fSkeleton;
};

} // namespace kavo_v4
