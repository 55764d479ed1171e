// FlexiBinding: the weighted blend of the bones' point matrices.
#include "lib_kavo/geometry/flexibinding.h"

#include <cmath>

#include "framework/core/values/curvemath.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"

namespace {

// Moves a rest-pose point with a skeleton by blending the places its bones would each take it to.
// Transform works in two passes: the first weighs each usable bone by its distance and stores the
// weight in the bone, the second divides by the sum and adds up the moved points. PointMatrix
// samples Transform at two nearby points and builds a rigid matrix from them. Since the weights
// live in the bones, they belong to the neighbouring sample afterwards, and evaluations of one
// skeleton must not overlap.
constexpr float kSmall = 0.000001f;
constexpr float kFallOff = 1000.0f;
constexpr float kRegionRadius = 0.5f;
constexpr float kNeighbourStep = 0.001f;

QV_Vector2 Moved(const K_Bone& bone, const QV_Vector2& point)
{
    QV_Vector2 moved = point;
    bone.fPtMatrix.Transform(moved);
    return moved;
}

} // namespace

float FlexiBinding::RestDistance(const K_Bone& bone, const QV_Vector2& point)
{
    const QV_Vector2& base = bone.fRestBase;
    const QV_Vector2& tip = bone.fRestTip;
    // A point beyond either end is measured to that end; only points beside the segment use the
    // perpendicular distance below.
    if ((point - base).Dot(base - tip) >= 0.0f)
        return (point - base).Mag();
    if ((point - tip).Dot(tip - base) >= 0.0f)
        return (point - tip).Mag();
    // Removes the part of the offset along the bone. This takes fLength as the length of the rest
    // segment; Transform has already skipped bones whose length is near zero.
    QV_Vector2 along = (base - tip) / bone.fLength;
    QV_Vector2 offset = point - tip;
    return (offset - along * offset.Dot(along)).Mag();
}

void FlexiBinding::Transform(K_Skeleton& skeleton, QV_Vector2& out, float x, float y)
{
    QV_Vector2 point(x, y);
    int32_t count = skeleton.GetNumBones();
    float sum = 0.0f;
    int32_t nearest = -1;
    float nearestExcess = 1000000.0f;
    for (int32_t i = 0; i < count; ++i) {
        K_Bone* bone = skeleton.GetBone(i);
        if (!bone)
            continue;
        // Cleared before the skip, so that the second pass does not pick up a weight left from an
        // earlier point.
        bone->fFlexiWeight = 0.0f;
        if (std::fabs(bone->fLength) < kSmall || std::fabs(bone->fStrength) < kSmall)
            continue;
        float distance = RestDistance(*bone, point);
        float weight = 0.0f;
        if (skeleton.fBindingMode == FLEXI_BINDING) {
            float ratio = distance / bone->fStrength;
            // With length 2 and strength 1, a distance of 0.1 gives 2 / 1.1 = 1.82 and a distance
            // of 0.5 only 2 / 63.5 = 0.03.
            weight = bone->fLength / ((ratio * ratio) * (ratio * ratio) * kFallOff + 1.0f);
        } else if (skeleton.fBindingMode == REGION_BINDING) {
            float radius = kRegionRadius * bone->fStrength * bone->fLength;
            if (distance > radius - kSmall) {
                // Compares the distance past the region's edge, not to the bone: distance 3 with
                // radius 2 wins over distance 2 with radius 0.5. On a tie the lower index stays.
                if (distance - radius < nearestExcess) {
                    nearestExcess = distance - radius;
                    nearest = i;
                }
            } else if (std::fabs(radius) >= kSmall) {
                weight = SmoothStep(distance / radius, 1.0f, 0.0f);
            }
        }
        bone->fFlexiWeight = weight;
        sum += weight;
    }
    if (skeleton.fBindingMode == REGION_BINDING && sum < kSmall) {
        out = nearest >= 0 ? Moved(*skeleton.GetBone(nearest), point) : point;
        return;
    }
    if (std::fabs(sum) < kSmall) {
        out = point;
        return;
    }
    QV_Vector2 result;
    for (int32_t i = 0; i < count; ++i) {
        K_Bone* bone = skeleton.GetBone(i);
        if (!bone || bone->fFlexiWeight == 0.0f)
            continue;
        // Raw weights of 3 and 1 become 0.75 and 0.25. The early returns above skip this and leave
        // the weights as first computed.
        bone->fFlexiWeight /= sum;
        result = result + Moved(*bone, point) * bone->fFlexiWeight;
    }
    out = result;
}

void FlexiBinding::PointMatrix(K_Skeleton& skeleton, QV_Matrix& out, float x, float y)
{
    QV_Vector2 here;
    QV_Vector2 step;
    Transform(skeleton, here, x, y);
    Transform(skeleton, step, x + kNeighbourStep, y);
    float angle = std::atan2(step.y - here.y, step.x - here.x);
    out.Identity();
    // For a point these calls act from the last to the first: move the point to the origin, turn,
    // move back, then add the displacement.
    out.Translate(here.x - x, here.y - y, 0.0f);
    out.Translate(x, y, 0.0f);
    out.Rotate(2, angle);
    out.Translate(-x, -y, 0.0f);
}
