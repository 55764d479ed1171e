// BoneLayer: the frame change. The skeleton is posed from the bones' channels, then, in this
// order: angle constraints, inverse-kinematics locks (from frame 1), physics read-back, the
// matrix build, bone dynamics, physics baking, and last the group's own frame change, so the
// children move with the finished pose.
//
// Bone dynamics is a damped angular spring per bone that pulls the simulated angle towards the
// animated one and is dragged by the motion of the bone's base. It advances on single forward
// steps only; at or before the start frame it restarts.
#include "lib_kavo/layers/bone/bonelayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_bone.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsdefs.h"
#include "platform/physics/physicsrevolutejoint.h"

namespace {

constexpr float kFullTurn = 6.2831855f;
// Limit in both directions on the torque of one dynamics step, so that extreme spring or damping
// settings cannot throw the angle arbitrarily far at once.
constexpr float kMaxTorque = 10000.0f;

QV_Vector2 Transformed(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector2 point(x, y);
    matrix.Transform(point);
    return point;
}

// The angle moved by whole turns to lie within one turn above base. Done by division, so that
// a huge or broken angle from a file cannot keep a loop of single turns going.
float WithinTurnAbove(float angle, float base)
{
    // A broken value is handed back unchanged; callers that cannot use one have to check for it
    // themselves.
    if (!std::isfinite(angle) || !std::isfinite(base))
        return angle;
    // The remainder keeps the sign of the difference, so a negative one is raised by a turn. With
    // base 0, an angle of 7 becomes about 0.717 and -1 becomes about 5.283.
    float offset = std::fmod(angle - base, kFullTurn);
    if (offset < 0.0f)
        offset += kFullTurn;
    return base + offset;
}

// Every key of the channel that does not play an action becomes a step key.
void MakeStepKeys(AnimChannel& channel)
{
    // Only the interpolation changes; no key is added or moved. With step keys a lock's target
    // holds still between keys instead of sliding towards the next one.
    for (int32_t id = 0; id < channel.CountKeys(); ++id) {
        if (channel.GetKeyInterpModeByID(id) != INTERP_POSE)
            channel.SetKeyInterpByID(id, INTERP_STEP, -1.0f, -1.0f);
    }
}

} // namespace

void BoneLayer::SetCurFrame(int32_t frame)
{
    const int32_t offset = TotalTimingOffset();
    const int32_t documentFrame = OffsetFrame(frame, offset);
    // Taken before the group's frame change at the end, because StepDynamics needs the frame the
    // layer is coming from.
    const int32_t previousFrame = curFrame;
    // Must run before the steps that test the bones' bodies, since it may forget those references
    // when physics no longer applies.
    const bool physicsBones = HasPhysicsBones(frame);
    // A static body or a frame before 1 leaves the animated pose alone: nothing is read back from
    // the bodies and no keys are baked.
    const bool physicsMoves = physicsBones && !physicsOptions.fStaticBody && frame >= 1;

    fSkeleton.fTimingOffset = offset;
    PoseFromChannels(documentFrame);
    if (physicsBones)
        NudgeRootBodies(documentFrame, frame);
    if (frame >= 1)
        ApplyLocks(documentFrame);
    if (physicsMoves)
        ReadPhysicsBack(frame);
    // StepDynamics measures each bone's base and tip through the matrices, so they have to contain
    // the locks and physics results first.
    fSkeleton.UpdateBoneMatrix(-1);
    StepDynamics(documentFrame, previousFrame, frame);
    // The perspective shadow pass also changes frames, but must not write keys into the channels.
    if (physicsMoves && !inPerspectiveShadowPass)
        BakePhysicsKeys(documentFrame);
    GroupLayer::SetCurFrame(frame);
}

void BoneLayer::PoseFromChannels(int32_t frame)
{
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone)
            continue;
        // Read before the channels move to the new frame; afterwards the change of the switch
        // could no longer be noticed.
        const bool dynamicsBefore = bone->fBoneDynamics.Value();
        bone->fAnimPos.SetCurFrame(frame);
        bone->fAnimAngle.SetCurFrame(frame);
        bone->fAnimScale.SetCurFrame(frame);
        bone->fIKLock.SetCurFrame(frame);
        bone->fIKParentTarget.SetCurFrame(frame);
        bone->fIKGlobalAngle.SetCurFrame(frame);
        bone->fBoneDynamics.SetCurFrame(frame);
        bone->fPhysicsMotorSpeed.SetCurFrame(frame);
        if (bone->fBoneDynamics.Value() != dynamicsBefore) {
            // The bone's angle is still the one from before this frame change, so the spring
            // starts from the pose last shown. This has to stay above the assignment from the
            // angle channel.
            bone->fDynAngle = bone->fAngle;
            bone->fDynTorque = 0.0f;
            bone->fDynVelocity = 0.0f;
        }
        bone->fAngle = bone->fAnimAngle.Value();
        bone->fScale = bone->fAnimScale.Value();
        bone->fPos = bone->fAnimPos.Value();
        ConstrainAngle(*bone);
    }
}

void BoneLayer::NudgeRootBodies(int32_t frame, int32_t localFrame)
{
    QV_Vector2 push;
    // Only a key exactly on this frame pushes. Values interpolated between keys would otherwise
    // add an impulse on every frame.
    if (localFrame >= 1 && fPhysicsNudge.HasKey(frame))
        push = fPhysicsNudge.GetValue(frame);
    const bool nudged = push.x * push.x + push.y * push.y > 0.000001f;
    bool rootBodies = false;
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || bone->fParent >= 0 || !bone->fPhysicsBody)
            continue;
        rootBodies = true;
        auto* body = static_cast<Platform::PhysicsBody*>(bone->fPhysicsBody);
        // The factor 5 matches the scale ReadPhysicsBack divides by. Applied at the centre of
        // mass, the impulse moves the body without spinning it.
        if (nudged)
            body->ApplyImpulse({5.0f * push.x, 5.0f * push.y}, body->GetWorldCenter());
    }
    // The joint that pins the skeleton to the ground turns it with the layer's motor.
    if (rootBodies && physicsJoint && physicsOptions.fEnableMotor)
        physicsJoint->SetMotorSpeed(physicsOptions.fMotorSpeed.GetValue(frame));
}

void BoneLayer::ApplyLocks(int32_t frame)
{
    const int32_t nextFrame = OffsetFrame(frame, 1);
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        // A lock is met by turning the parent chain, so a bone without a parent has nothing to
        // solve and is skipped.
        if (!bone || !fSkeleton.GetBone(bone->fParent) || !bone->fIKLock.GetValue(frame))
            continue;
        MakeStepKeys(bone->fIKParentTarget);
        MakeStepKeys(bone->fIKGlobalAngle);
        // A lock starts where a key lies on this frame and the value one frame earlier is off. A
        // repeated "on" key inside a lock does not count.
        const bool lockStarts = bone->fIKLock.HasKey(frame) && !bone->fIKLock.GetValue(OffsetFrame(frame, -1));
        // Keyed before solving, so the angles recorded at the start are those the bones had on
        // entering the lock. At the end of a lock the keys come after solving and hold the solved
        // pose.
        if (lockStarts && KavoGlobals::AutoLockKeys)
            KeyLockedAngles(i, frame);
        fSkeleton.IKAngleSolver(bone->fParent, bone->fIKParentTarget.GetValue(frame), 8);
        // KeepGlobalAngle measures the bone's direction from its matrix, which is out of date once
        // the solver has turned the parents.
        fSkeleton.UpdateBoneMatrix(-1);
        KeepGlobalAngle(*bone, frame);
        const bool lockEnds = bone->fIKLock.HasKey(nextFrame) && !bone->fIKLock.GetValue(nextFrame);
        if (lockEnds && KavoGlobals::AutoLockKeys)
            KeyLockedAngles(i, frame);
    }
}

void BoneLayer::KeyLockedAngles(int32_t index, int32_t frame)
{
    // The index must belong to an existing bone, as ApplyLocks has checked. The bone itself is
    // keyed even if it has several children; only its ancestors are tested for branching.
    K_Bone* bone = fSkeleton.GetBone(index);
    bone->fAnimAngle.SetValue(frame, bone->fAngle);
    // Bounded by the bone count, so a cycle of parent links made after reading cannot hang it.
    int32_t ancestor = bone->fParent;
    for (int32_t steps = 0; steps < fSkeleton.GetNumBones(); ++steps) {
        K_Bone* up = fSkeleton.GetBone(ancestor);
        if (!up || fSkeleton.CountBoneChildren(ancestor, false) > 1)
            return;
        up->fAnimAngle.SetValue(frame, up->fAngle);
        ancestor = up->fParent;
    }
}

void BoneLayer::KeepGlobalAngle(K_Bone& bone, int32_t frame)
{
    const QV_Vector2 base = Transformed(bone.fMovedMatrix, 0.0f, 0.0f);
    const QV_Vector2 tip = Transformed(bone.fMovedMatrix, bone.fLength, 0.0f);
    const float wanted = bone.fIKGlobalAngle.GetValue(frame);
    // A broken angle from a file leaves the bone as solved rather than spoiling every matrix.
    if (!std::isfinite(wanted))
        return;
    // The arc tangent lies within half a turn of zero, while the recorded angle may be any number
    // of turns away. With 7 wanted and 0.5 measured, 0.5 is raised to about 6.783, so the bone
    // turns by 0.217 and not by 6.5.
    float actual = std::atan2(tip.y - base.y, tip.x - base.x);
    // Within one turn of the wanted angle, on the side it started from.
    if (actual > wanted + kFullTurn)
        actual = WithinTurnAbove(actual, wanted);
    else if (actual < wanted - kFullTurn)
        actual = WithinTurnAbove(actual, wanted - kFullTurn);
    bone.fAngle += wanted - actual;
    if (bone.fAngle < 0.0f || bone.fAngle > kFullTurn)
        bone.fAngle = WithinTurnAbove(bone.fAngle, 0.0f);
}

void BoneLayer::ReadPhysicsBack(int32_t localFrame)
{
    GroupLayer* physicsParent = PhysicsParent(localFrame);
    if (physicsParent) {
        // The frame just before the physics keyframe, in document frames: keyframe 11 with offset
        // 5 gives 15. The wider type keeps the subtraction from overflowing at the smallest
        // offset.
        const int32_t keyFrame = OffsetFrame(physicsParent->MostRecentPhysicsKeyframe(localFrame),
                                             static_cast<int64_t>(TotalTimingOffset()) - 1);
        // Has to come before the loop below, which adds each body's angle to the keyframe angle
        // set here.
        DriveBoneMotors(keyFrame);
    }
    QV_Matrix toLayer = physicsLayerMatrix;
    toLayer.Invert();
    const int32_t count = fSkeleton.GetNumBones();
    for (int32_t i = 0; i < count; ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || !bone->fPhysicsBody)
            continue;
        auto* body = static_cast<Platform::PhysicsBody*>(bone->fPhysicsBody);
        const Platform::PhysicsVec2 position = body->GetPosition();
        // The world holds five physics units per layer unit, so a body at 10 stands at 2 before
        // the inverse layer matrix is applied.
        bone->fPos = Transformed(toLayer, position.x / 5.0f, position.y / 5.0f);
        bone->fAngle += body->GetAngle();
        // Roots have no parent to convert against, so their matrices are final now, ready for
        // their children.
        if (bone->fParent < 0)
            fSkeleton.UpdateBoneMatrix(i);
    }
    // Parents before children: each pass settles the bones whose parent is settled, and at most
    // one pass per bone is needed, however the links run.
    std::vector<bool> settled(count, false);
    for (int32_t i = 0; i < count; ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        settled[i] = !bone || !bone->fPhysicsBody || !fSkeleton.GetBone(bone->fParent);
    }
    for (int32_t pass = 0; pass < count; ++pass) {
        bool progress = false;
        for (int32_t i = 0; i < count; ++i) {
            K_Bone* bone = fSkeleton.GetBone(i);
            // An unsettled bone is known to exist and to have an existing parent, because both
            // were tested when the list was filled; that makes the parent index valid here.
            if (settled[i] || !settled[bone->fParent])
                continue;
            K_Bone* parentBone = fSkeleton.GetBone(bone->fParent);
            // The position read from the body is in layer space and is brought into the space of
            // the parent's finished matrix.
            QV_Matrix toParent = parentBone->fMovedMatrix;
            toParent.Invert();
            toParent.Transform(bone->fPos);
            bone->fPos = bone->fPos - bone->fOffset;
            // Body angles are not relative to the parent. With the bone's body at 0.5 and its
            // parent's at 0.3, the bone itself turns by 0.2 on top of its keyframe angle.
            if (parentBone->fPhysicsBody)
                bone->fAngle -= static_cast<Platform::PhysicsBody*>(parentBone->fPhysicsBody)->GetAngle();
            // Rebuilt at once, because this bone's children are converted through its matrix,
            // possibly later in the same pass.
            fSkeleton.UpdateBoneMatrix(i);
            settled[i] = true;
            progress = true;
        }
        // Bones whose parent links form a cycle never settle; a pass that changes nothing ends the
        // search.
        if (!progress)
            break;
    }
}

void BoneLayer::DriveBoneMotors(int32_t keyFrame)
{
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || !bone->fPhysicsBody)
            continue;
        bone->fPos = bone->fAnimPos.GetValue(keyFrame);
        bone->fAngle = bone->fAnimAngle.GetValue(keyFrame);
        auto* joint = static_cast<Platform::PhysicsRevoluteJoint*>(bone->fPhysicsJoint);
        if (!joint)
            continue;
        const float motorSpeed = bone->fPhysicsMotorSpeed.Value();
        if (!bone->fPhysicsReturnToZero) {
            joint->SetMotorSpeed(motorSpeed);
            continue;
        }
        // For a bone that returns to zero, the motor speed sets only the strength of the pull, and
        // its sign is ignored. A speed of pi gives strength 1, so a joint at 0.5 is driven at -0.5
        // and slows as it nears zero. Even a speed of zero pulls with strength 0.1.
        const float strength = std::clamp(std::fabs(motorSpeed) / 3.1415927f, 0.1f, 3.0f);
        const float speed = -strength * joint->GetJointAngle();
        joint->SetMotorSpeed(speed);
        // A sleeping body would not follow the motor. It is woken only if there is a speed to
        // follow, so that bodies at rest can stay asleep.
        if (std::fabs(speed) > 0.000001f)
            static_cast<Platform::PhysicsBody*>(bone->fPhysicsBody)->WakeUp();
    }
}

void BoneLayer::BakePhysicsKeys(int32_t frame)
{
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || !bone->fPhysicsBody)
            continue;
        // Runs after the dynamics step, so for a bone with both physics and dynamics the sprung
        // angle is what gets keyed.
        bone->fAnimPos.SetValue(frame, bone->fPos);
        bone->fAnimAngle.SetValue(frame, bone->fAngle);
    }
}

void BoneLayer::StepDynamics(int32_t frame, int32_t previousFrame, int32_t localFrame)
{
    const int32_t startFrame = document ? document->StartFrame() : 1;
    const bool oneForward = static_cast<int64_t>(frame) == static_cast<int64_t>(previousFrame) + 1;
    // With start frame 1, going from 10 to 11 steps the spring, while 10 to 15 leaves here and the
    // bones keep their posed angles. At or before the start frame even a jump goes on, to restart.
    if (!oneForward && frame > startFrame)
        return;
    const bool restart = frame <= startFrame;
    QV_Matrix world;
    // The full transform is used so that motion of the layer and of the groups above it drags the
    // bones too.
    GetFullTransform(localFrame, world, document);
    // A document read from a file may carry no usable rate; the default one keeps time finite.
    const float fps = document && document->Fps() > 0.0f ? document->Fps() : 24.0f;
    const float dt = 1.0f / fps;

    bool anyDynamics = false;
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || !bone->fBoneDynamics.Value())
            continue;
        anyDynamics = true;
        QV_Matrix placed = world;
        placed.Multiply(bone->fMovedMatrix);
        const QV_Vector2 base = Transformed(placed, 0.0f, 0.0f);
        const QV_Vector2 tip = Transformed(placed, bone->fLength, 0.0f);
        const QV_Vector2 axisX = Transformed(placed, 1.0f, 0.0f) - base;
        const QV_Vector2 axisY = Transformed(placed, 0.0f, 1.0f) - base;
        // A negative cross product of the axes means the placement flips the bone, so a turn seen
        // in the world runs the other way in the bone's own angle.
        const bool mirrored = axisX.x * axisY.y - axisY.x * axisX.y < 0.0f;

        const QV_Vector2 moved = base - bone->fDynBase;
        // Drag points from the new base to the old tip. A bone of length 1 along x whose base
        // rises by 0.1 gives (1, -0.1), a lag of about -0.1. If the base stood still, the current
        // direction is used and the lag is zero.
        const QV_Vector2 drag = moved.Dot(moved) < 0.000001f ? tip - base : bone->fDynTip - base;
        // Stored only after the drag was taken from the old values, and also on a restart, so that
        // the next step has a valid past.
        bone->fDynBase = base;
        bone->fDynTip = tip;
        if (restart) {
            bone->fDynAngle = bone->fAngle;
            bone->fDynTorque = 0.0f;
            bone->fDynVelocity = 0.0f;
            continue;
        }
        const float beta = std::atan2(tip.y - base.y, tip.x - base.x);
        const float c = std::cos(beta), s = std::sin(beta);
        const float lag = std::atan2(-drag.x * s + drag.y * c, drag.x * c + drag.y * s);
        float dragTorque = lag * bone->fTorqueForce * 100.0f;
        if (mirrored)
            dragTorque = -dragTorque;
        bone->fDynTorque = dragTorque;
        // Spring, drag and damping add up. An angle error of 0.1 at spring force 1 contributes 15;
        // damping works against the present velocity.
        float torque = (bone->fAngle - bone->fDynAngle) * bone->fSpringForce * 150.0f + dragTorque
                       - bone->fDampingForce * 3.0f * bone->fDynVelocity;
        torque = std::clamp(torque, -kMaxTorque, kMaxTorque);
        // Longer bones react more slowly: length 1 gives 5. The floor of 0.25 keeps very short
        // bones from spinning wildly and a zero length from dividing by zero.
        const float inertia = std::max(bone->fLength / 0.2f, 0.25f);
        // The velocity is updated first and the angle then uses the new one, which keeps a spring
        // steadier than the reverse order.
        bone->fDynVelocity += torque / inertia * dt;
        bone->fDynAngle += bone->fDynVelocity * dt;
        if (bone->fConstraints) {
            const float rest = bone->fAnimAngle.GetValue(0);
            const float low = rest + bone->fMinConstraint, high = rest + bone->fMaxConstraint;
            if (bone->fDynAngle < low) {
                // The overshoot is mirrored back inside and the motion reversed, like a bounce:
                // with a lower limit of -1, an angle of -1.1 becomes -0.9.
                bone->fDynAngle = low - (bone->fDynAngle - low);
                bone->fDynVelocity = -bone->fDynVelocity;
            } else if (bone->fDynAngle > high) {
                bone->fDynAngle = high - (bone->fDynAngle - high);
                bone->fDynVelocity = -bone->fDynVelocity;
            }
        }
        bone->fAngle = bone->fDynAngle;
    }
    // The matrices stay as they were during the loop, so each bone is measured in the pose from
    // before this step, whatever the bone order; one rebuild then applies all the new angles.
    if (anyDynamics)
        fSkeleton.UpdateBoneMatrix(-1);
}
