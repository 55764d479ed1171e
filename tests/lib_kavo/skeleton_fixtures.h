// Shared by the skeleton tests: bones placed by hand, rest and current pose alike.
#pragma once

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"

#include <gtest/gtest.h>

namespace test {

constexpr float kUp = 1.5707964f;

// A bone at the position (in its parent's frame) with the angle, as rest values at frame 0
// and as current values.
inline K_Bone* PlaceBone(K_Skeleton& skeleton, int32_t parent, const QV_Vector2& position, float angle,
                         float length = 1.0f)
{
    K_Bone* bone = skeleton.AddBone(0);
    bone->fParent = parent;
    bone->fAnimPos.SetValue(0, position);
    bone->fAnimAngle.SetValue(0, angle);
    bone->fPos = position;
    bone->fAngle = angle;
    bone->fLength = length;
    return bone;
}

// n bones of length 1 standing on one another, the root at the origin pointing up.
inline void MakeChain(K_Skeleton& skeleton, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        if (i == 0)
            PlaceBone(skeleton, -1, QV_Vector2(0, 0), kUp);
        else
            PlaceBone(skeleton, i - 1, QV_Vector2(1, 0), 0.0f);
    }
    skeleton.UpdateBoneMatrix(-1);
}

inline QV_Vector2 Apply(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector2 point(x, y);
    matrix.Transform(point);
    return point;
}

inline void ExpectPoint(const QV_Vector2& actual, float x, float y, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

} // namespace test
