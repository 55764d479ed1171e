// IKSolver: the chain walk and the descent passes of K_Skeleton::IKAngleSolver.
#include "lib_kavo/geometry/iksolver.h"

#include <algorithm>
#include <cmath>

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"

namespace {

// Turns the bones of a chain until the end bone's tip reaches a target. In each pass Solve reads
// the bases from the moved matrices, works out the new angles while carrying the tip along in a
// local variable, then stores the angles and has the skeleton rebuild its matrices before
// measuring the result. The moved matrices must therefore be current when Solve is called.
constexpr size_t kMaxChain = 32;
constexpr int64_t kPassesPerIteration = 10;
constexpr float kReachedSquared = 0.00000025f;
// Both limits are squared to spare the root; this one stands for a movement of less than 0.001 in
// a pass.
constexpr float kStillSquared = 0.000001f;

QV_Vector2 Tip(const K_Bone& bone)
{
    QV_Vector2 tip(bone.fLength, 0.0f);
    bone.fMovedMatrix.Transform(tip);
    return tip;
}

// The angle of the bone after turning it so that the tip points from its base at the
// target, within its limits (the lower one tested first).
float TurnedAngle(K_Bone& bone, const QV_Vector2& base, const QV_Vector2& tip, const QV_Vector2& target)
{
    QV_Vector2 toTip = (tip - base).Norm();
    QV_Vector2 toTarget = (target - base).Norm();
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    float turn = std::acos(std::clamp(toTip.Dot(toTarget), -1.0f, 1.0f));
    // acos gives no direction, so the cross product supplies it: a tip along (1, 0) and a target
    // along (0, -1) give 1, hence a turn of minus 90 degrees.
    if (toTip.y * toTarget.x - toTip.x * toTarget.y > 0.0f)
        turn = -turn;
    float angle = bone.fAngle + turn;
    if (bone.fConstraints) {
        float rest = K_Bone::RestValue(bone.fAnimAngle);
        if (angle < rest + bone.fMinConstraint)
            angle = rest + bone.fMinConstraint;
        else if (angle > rest + bone.fMaxConstraint)
            angle = rest + bone.fMaxConstraint;
    }
    return angle;
}

} // namespace

std::vector<K_Bone*> IKSolver::Chain(const K_Skeleton& skeleton, int32_t index)
{
    std::vector<K_Bone*> chain;
    K_Bone* end = skeleton.BoneAt(index);
    if (!end || !skeleton.IsFree(*end))
        return chain;
    chain.push_back(end);
    while (chain.size() < kMaxChain) {
        int32_t parentIndex = chain.back()->fParent;
        K_Bone* parent = skeleton.BoneAt(parentIndex);
        // A parent with a second free child ends the chain, since turning it would drag that
        // branch along. The search stops parent links that form a loop.
        if (!parent || skeleton.CountBoneChildren(parentIndex, true) > 1 || !skeleton.IsFree(*parent)
            || std::find(chain.begin(), chain.end(), parent) != chain.end())
            break;
        chain.push_back(parent);
    }
    return chain;
}

// Only the current angles change; the caller keys them when it wants to.
void IKSolver::Solve(K_Skeleton& skeleton, int32_t index, const QV_Vector2& target, int32_t iterations)
{
    std::vector<K_Bone*> chain = Chain(skeleton, index);
    // The constant is 64 bits wide, so a large iteration count does not overflow. Zero or negative
    // counts leave the skeleton unchanged.
    int64_t budget = kPassesPerIteration * iterations;
    if (chain.empty() || budget <= 0)
        return;
    K_Bone& end = *chain.front();
    QV_Vector2 previousEnd(1000000.0f, 1000000.0f);
    std::vector<QV_Vector2> bases(chain.size());
    std::vector<float> angles(chain.size());
    for (int64_t pass = 0; pass < budget; ++pass) {
        for (size_t k = 0; k < chain.size(); ++k) {
            // The bases can be read once per pass because bones are handled from the end up:
            // turning one does not move the bases above it.
            bases[k] = QV_Vector2(0.0f, 0.0f);
            chain[k]->fMovedMatrix.Transform(bases[k]);
        }
        QV_Vector2 tip = Tip(end);
        for (size_t k = 0; k < chain.size(); ++k) {
            float angle = TurnedAngle(*chain[k], bases[k], tip, target);
            QV_Vector2 offset = tip - bases[k];
            // Uses the turn left after the limits, so the next bone up aims with the tip where
            // this bone can really bring it.
            offset.Rotate(angle - chain[k]->fAngle);
            tip = bases[k] + offset;
            angles[k] = angle;
        }
        for (size_t k = 0; k < chain.size(); ++k)
            chain[k]->fAngle = angles[k];
        skeleton.UpdateBoneMatrix(-1);

        QV_Vector2 reached = Tip(end);
        if ((reached - target).SquaredMag() < kReachedSquared)
            return;
        // Slow progress is tolerated at first. With 2 iterations the budget is 20 and this test
        // takes effect from pass index 11.
        if (pass > budget / 2 && (reached - previousEnd).SquaredMag() < kStillSquared)
            return;
        previousEnd = reached;
    }
}
