// kavo_v4::K_Skeleton: driven values, the bone matrices, inverse kinematics and the flexible
// binding of points.
#include "legacy/skeleton/k_skeleton.h"

#include <algorithm>
#include <cmath>

namespace kavo_v4 {

namespace {

// Computes rest, posed and deform matrices from the bones' current angles, positions and scales,
// turns bone chains toward a target, and moves points by a weighted blend of the bones.
// UpdateBoneMatrix refreshes driven values first and then builds parents before children, since
// BuildBone reads the parent's finished matrices. Its pass over the whole skeleton also stores the
// rest segments that FlexiblePoint measures distances to, so that pass has to come before the
// flexible binding. SolveIK runs the same pass after each of its rounds.
constexpr int32_t kMaxChainBones = 32;
constexpr int32_t kSolverRounds = 10;
constexpr float kShortVector = 0.000001f;
// How fast a bone's pull on a point fades with the point's distance from it.
constexpr float kFlexFalloff = 1000.0f;
// The step along x at which the flexible binding measures how the point's x direction turns.
constexpr float kFlexStep = 0.001f;

QV_Vector2 Transformed(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector2 point(x, y);
    matrix.Transform(point);
    return point;
}

QV_Vector2 Transformed(const QV_Matrix& matrix, const QV_Vector2& point)
{
    return Transformed(matrix, point.x, point.y);
}

// Into [low, high] as the older code clamped: the lower bound first, so that crossed limits end
// on the upper one.
float Limited(float value, float low, float high)
{
    // With crossed limits, value 5, low 3 and high 1 give max 5 and then min 1.
    return std::min(std::max(value, low), high);
}

// Unit length, or straight up for a vector too short to have a direction.
QV_Vector2 Direction(const QV_Vector2& vector)
{
    const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y);
    // The negated test also sends a NaN length to the fallback, which a plain "less than" would
    // let through.
    if (!(length >= kShortVector))
        return QV_Vector2(0.0f, 1.0f);
    return QV_Vector2(vector.x / length, vector.y / length);
}

// A positive angle turns x toward y: (1, 0) about the origin by a quarter turn gives (0, 1).
QV_Vector2 RotatedAbout(const QV_Vector2& point, const QV_Vector2& pivot, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float x = point.x - pivot.x;
    const float y = point.y - pivot.y;
    return QV_Vector2(pivot.x + c * x - s * y, pivot.y + s * x + c * y);
}

float Distance(const QV_Vector2& a, const QV_Vector2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Projects the point on the segment and holds the foot between the ends. For a segment from (0, 0)
// to (4, 0) and the point (1, 3), reach is 4 and squared 16, so the foot is (1, 0) and the
// distance 3. A segment without length has reach and squared 0 and takes its end, so nothing is
// divided by zero.
float SegmentDistance(const QV_Vector2& point, const QV_Vector2& start, const QV_Vector2& end)
{
    const QV_Vector2 along(end.x - start.x, end.y - start.y);
    const QV_Vector2 offset(point.x - start.x, point.y - start.y);
    const float reach = along.x * offset.x + along.y * offset.y;
    const float squared = along.x * along.x + along.y * along.y;
    QV_Vector2 nearest = start;
    if (reach >= squared)
        nearest = end;
    else if (reach > 0.0f && squared > 0.0f)
        nearest = QV_Vector2(start.x + along.x * reach / squared, start.y + along.y * reach / squared);
    return Distance(point, nearest);
}

} // namespace

// In index order, so a driver at a higher index lends the value it had before this pass.
void K_Skeleton::UpdateControlledValues()
{
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone& bone = *fBones[static_cast<size_t>(i)];
        // A link of -1 gives no driver and leaves the value alone. Otherwise the driver's change
        // from its frame 0 value is scaled and added to this bone's own: rest 0.5, factor 2 and a
        // driver gone from 1.0 to 1.2 give 0.9.
        if (const K_Bone* driver = GetBone(bone.fAngleControlBone)) {
            const float rest = bone.fAnimAngle.GetValue(0);
            bone.fAngle = rest + bone.fAngleControlFactor * (driver->fAngle - driver->fAnimAngle.GetValue(0));
            // The limits are offsets from the rest angle, not absolute angles.
            if (bone.fConstraints)
                bone.fAngle = Limited(bone.fAngle, rest + bone.fMinAngle, rest + bone.fMaxAngle);
        }
        if (const K_Bone* driver = GetBone(bone.fPosControlBone)) {
            const QV_Vector2 rest = bone.fAnimPos.GetValue(0);
            const QV_Vector2 driverRest = driver->fAnimPos.GetValue(0);
            bone.fPos = QV_Vector2(rest.x + bone.fPosControlFactor.x * (driver->fPos.x - driverRest.x),
                                   rest.y + bone.fPosControlFactor.y * (driver->fPos.y - driverRest.y));
        }
        if (const K_Bone* driver = GetBone(bone.fScaleControlBone)) {
            bone.fScale = bone.fAnimScale.GetValue(0) +
                          bone.fScaleControlFactor * (driver->fScale - driver->fAnimScale.GetValue(0));
        }
    }
}

void K_Skeleton::UpdateBoneMatrix(int32_t index)
{
    UpdateControlledValues();
    if (index >= 0) {
        if (K_Bone* bone = GetBone(index)) {
            // Only this bone is forced to rebuild; an ancestor still marked as built ends the
            // upward walk and lends the matrices it has.
            bone->fUpdated = false;
            BuildWithAncestors(index);
        }
        return;
    }
    // Every mark is cleared before the first build, or a bone whose parent has a higher index
    // would build on that parent's matrices from the previous pass.
    for (int32_t i = 0; i < fNumBones; ++i)
        fBones[static_cast<size_t>(i)]->fUpdated = false;
    for (int32_t i = 0; i < fNumBones; ++i) {
        if (!fBones[static_cast<size_t>(i)]->fUpdated)
            BuildWithAncestors(i);
    }
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone& bone = *fBones[static_cast<size_t>(i)];
        bone.fRestStart = Transformed(bone.fRestMatrix, 0.0f, 0.0f);
        bone.fRestEnd = Transformed(bone.fRestMatrix, bone.fLength, 0.0f);
    }
}

// Without recursion, and each bone marked before it is built, so that neither a chain of any
// length nor a cycle of parents made after reading can exhaust the stack or loop.
void K_Skeleton::BuildWithAncestors(int32_t index)
{
    std::vector<K_Bone*> pending;
    for (K_Bone* bone = GetBone(index); bone && !bone->fUpdated; bone = GetBone(bone->fParent)) {
        bone->fUpdated = true;
        pending.push_back(bone);
    }
    // The walk collected the bone first and its topmost unbuilt ancestor last, so going backwards
    // builds each parent before its child.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        BuildBone(**it);
}

void K_Skeleton::BuildBone(K_Bone& bone)
{
    QV_Matrix rest;
    QV_Matrix posed;
    QV_Matrix deform;
    // The parent's scale stretches only along its own x: children sit farther along it.
    float parentScale = 1.0f;
    if (const K_Bone* parent = GetBone(bone.fParent)) {
        rest = parent->fRestMatrix;
        posed = parent->fPosedNoScaleMatrix;
        deform = parent->fDeformNoScaleMatrix;
        parentScale = parent->fScale;
    }
    const float restAngle = bone.fAnimAngle.GetValue(0);
    const QV_Vector2 restPos = bone.fAnimPos.GetValue(0);
    // A parent scale of 2 takes a position of (0.5, 0.1) to (1.0, 0.1).
    const QV_Vector2 pos(bone.fPos.x * parentScale, bone.fPos.y);
    // Both positions go through the parent's rest matrix, because the deform matrices act on
    // points in rest coordinates.
    const QV_Vector2 restWorld = Transformed(rest, restPos);
    const QV_Vector2 world = Transformed(rest, pos);

    bone.fRestMatrix = rest;
    bone.fRestMatrix.Translate(restPos.x, restPos.y, 0.0f);
    bone.fRestMatrix.Rotate(2, restAngle);

    bone.fPosedNoScaleMatrix = posed;
    bone.fPosedNoScaleMatrix.Translate(pos.x, pos.y, 0.0f);
    bone.fPosedNoScaleMatrix.Rotate(2, bone.fAngle);
    // The scale goes into this copy only; children start from the unscaled matrix and so do not
    // inherit the stretch.
    bone.fPosedMatrix = bone.fPosedNoScaleMatrix;
    bone.fPosedMatrix.Scale(bone.fScale, 1.0f, 1.0f);

    // Rest points move with the base, turn about the rest base by the change of angle and
    // stretch along the rest direction.
    const QV_Vector2 base = Transformed(bone.fRestMatrix, 0.0f, 0.0f);
    const QV_Vector2 tip = Transformed(bone.fRestMatrix, bone.fLength, 0.0f);
    // A bone of zero length has its tip on its base, and the direction comes out as 0.
    const double direction = std::atan2(tip.y - base.y, tip.x - base.x);
    QV_Matrix moved = deform;
    moved.Translate(world.x - restWorld.x, world.y - restWorld.y, 0.0f);
    moved.Translate(base.x, base.y, 0.0f);
    moved.Rotate(2, static_cast<double>(bone.fAngle) - restAngle);
    // Branches off before the stretch, for the children to build on. With position, angle and both
    // scales at rest, the translations cancel and the bone deforms exactly as its parent does.
    bone.fDeformNoScaleMatrix = moved;
    bone.fDeformNoScaleMatrix.Translate(-base.x, -base.y, 0.0f);
    bone.fDeformMatrix = moved;
    bone.fDeformMatrix.Rotate(2, direction);
    bone.fDeformMatrix.Scale(bone.fScale, 1.0f, 1.0f);
    bone.fDeformMatrix.Rotate(2, -direction);
    bone.fDeformMatrix.Translate(-base.x, -base.y, 0.0f);
    bone.fUpdated = true;
}

void K_Skeleton::SolveIK(int32_t index, const QV_Vector2& target)
{
    if (!GetBone(index))
        return;
    const std::vector<int32_t> children = ChildCounts();
    // From the top of the chain down to the bone.
    std::vector<K_Bone*> chain = {GetBone(index)};
    while (static_cast<int32_t>(chain.size()) < kMaxChainBones) {
        const int32_t parent = chain.back()->fParent;
        K_Bone* above = GetBone(parent);
        // A parent with a second child ends the chain, since turning it would swing that other
        // branch too. The null test comes first because it also proves the index valid for the
        // counts.
        if (!above || children[static_cast<size_t>(parent)] != 1 ||
            std::find(chain.begin(), chain.end(), above) != chain.end())
            break;
        chain.push_back(above);
    }
    std::reverse(chain.begin(), chain.end());
    const size_t n = chain.size();
    std::vector<QV_Vector2> pivots(n);
    std::vector<float> angles(n);
    for (int32_t round = 0; round < kSolverRounds; ++round) {
        for (size_t i = 0; i < n; ++i) {
            pivots[i] = chain[i]->PosedPoint(0.0f);
            angles[i] = chain[i]->fAngle;
        }
        QV_Vector2 tip = chain.back()->PosedPoint(chain.back()->fLength);
        // Goes from the last bone up to the top of the chain. Turning a bone moves no pivot above
        // it, so the pivots taken at the start of the round still hold for the bones yet to come.
        for (size_t i = n; i-- > 0;) {
            const K_Bone& bone = *chain[i];
            const QV_Vector2 u = Direction(QV_Vector2(tip.x - pivots[i].x, tip.y - pivots[i].y));
            const QV_Vector2 w = Direction(QV_Vector2(target.x - pivots[i].x, target.y - pivots[i].y));
            // Rounding can push the product of two unit vectors just past 1, where acos would give
            // NaN.
            float turn = std::acos(Limited(u.x * w.x + u.y * w.y, -1.0f, 1.0f));
            // acos gives no sign, so the cross product supplies it: u (1, 0) and w (0, 1) give -1
            // and keep the turn positive.
            if (u.y * w.x - u.x * w.y > 0.0f)
                turn = -turn;
            float angle = angles[i] + turn;
            if (bone.fConstraints) {
                const float rest = bone.fAnimAngle.GetValue(0);
                angle = Limited(angle, rest + bone.fMinAngle, rest + bone.fMaxAngle);
            }
            // The tip follows the turn left after the limits, not the one wanted, so the bones
            // above make up for the rest.
            tip = RotatedAbout(tip, pivots[i], angle - angles[i]);
            angles[i] = angle;
        }
        for (size_t i = 0; i < n; ++i)
            chain[i]->fAngle = angles[i];
        // This also recomputes driven values, so a chain bone with an angle driver gets its driven
        // angle back here.
        UpdateBoneMatrix(-1);
    }
}

QV_Vector2 K_Skeleton::FlexiblePoint(float x, float y)
{
    const QV_Vector2 point(x, y);
    float total = 0.0f;
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone& bone = *fBones[static_cast<size_t>(i)];
        const float length = Distance(bone.fRestEnd, bone.fRestStart);
        const float d = SegmentDistance(point, bone.fRestStart, bone.fRestEnd);
        // For length 1 the weight is 1 on the bone and 1/11 at distance 0.1. The field is scratch,
        // overwritten by each call.
        bone.fFlexWeight = length / (kFlexFalloff * d * d + 1.0f);
        total += bone.fFlexWeight;
    }
    // Bones without length pull nowhere.
    if (!(total > 0.0f))
        return point;
    QV_Vector2 result(0.0f, 0.0f);
    for (int32_t i = 0; i < fNumBones; ++i) {
        const K_Bone& bone = *fBones[static_cast<size_t>(i)];
        const QV_Vector2 moved = Transformed(bone.fDeformMatrix, point);
        // Dividing by the total makes the weights add up to 1, so bones that all move alike carry
        // the point along exactly.
        const float weight = bone.fFlexWeight / total;
        result.x += weight * moved.x;
        result.y += weight * moved.y;
    }
    return result;
}

QV_Matrix K_Skeleton::FlexibleMatrix(float x, float y)
{
    const QV_Vector2 at = FlexiblePoint(x, y);
    const QV_Vector2 ahead = FlexiblePoint(x + kFlexStep, y);
    QV_Matrix matrix;
    // Applied to (x, y) itself, the last translation and the rotation leave the origin, and the
    // first two bring it to the blended point.
    matrix.Translate(at.x - x, at.y - y, 0.0f);
    matrix.Translate(x, y, 0.0f);
    matrix.Rotate(2, std::atan2(ahead.y - at.y, ahead.x - at.x));
    matrix.Translate(-x, -y, 0.0f);
    return matrix;
}

} // namespace kavo_v4
