// BoneLayer: the bodies and joints a skeleton becomes in its group's physics world.
//
// Each bone is a capsule (two circles and a box between them) in physics units, layer units
// times 5, posed at the frame before the one the simulation starts at. Bones join their
// parents' bodies with motored revolute joints; all shapes of one layer share one negative
// group index, so a skeleton never collides with itself.
#include "lib_kavo/layers/bone/bonelayer.h"

#include <algorithm>
#include <cmath>

#include "lib_kavo/geometry/k_bone.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsdefs.h"
#include "platform/physics/physicsrevolutejoint.h"
#include "platform/physics/physicsworld.h"

namespace {

constexpr float kPhysicsScale = 5.0f;
constexpr float kThinnestBone = 0.001f;
constexpr float kNoRadius = -0.000001f;
constexpr float kMotorThreshold = 0.000001f;
constexpr float kReturnToZeroTorque = 50.0f;
// Collision categories are 16 bits wide; counting round by 16 keeps every layer in one.
constexpr int32_t kCategoryBits = 16;
constexpr int32_t kLargestGroup = 32767;

Platform::PhysicsVec2 Scaled(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector3 point(x, y, 0.0f);
    matrix.TransformPoint(point);
    return {point.x * kPhysicsScale, point.y * kPhysicsScale};
}

float Distance(Platform::PhysicsVec2 a, Platform::PhysicsVec2 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Half the thickness of the bone's capsule in layer units.
float HalfWidth(const K_Bone& bone, int32_t bindingMode)
{
    const float radius = bone.fPhysicsRadius >= kNoRadius ? bone.fPhysicsRadius : bone.fStrength;
    const float length = bone.fLength;
    if (bindingMode == FLEXI_BINDING)
        return std::sqrt(std::sqrt(length * 4.0f * 0.001f)) * radius;
    if (bindingMode == REGION_BINDING)
        return length * radius * 0.5f;
    return length / 5.0f;
}

// The ancestors' own transforms at the frame, up to the group whose physics runs, put in front
// of the matrix and of the second one.
void ComposeAncestors(KavoLayer& layer, int32_t frame, QV_Matrix& matrix, QV_Matrix& second)
{
    for (KavoLayer* ancestor = layer.Parent(); ancestor; ancestor = ancestor->Parent()) {
        auto* group = dynamic_cast<GroupLayer*>(ancestor);
        if (group && group->IsPhysicsEnabled(frame))
            break;
        QV_Matrix own;
        ancestor->GetLayerTransform(frame, own, layer.Document());
        QV_Matrix composed = own;
        composed.Multiply(matrix);
        matrix = composed;
        composed = own;
        composed.Multiply(second);
        second = composed;
    }
}

K_Bone* ParentWithBody(K_Skeleton& skeleton, const K_Bone& bone)
{
    K_Bone* parentBone = skeleton.GetBone(bone.fParent);
    return parentBone && parentBone->fPhysicsBody ? parentBone : nullptr;
}

} // namespace

void BoneLayer::CreatePhysicsBodies(int32_t frame, Platform::PhysicsWorld* world, int32_t& groupCounter,
                                    int32_t& boneGroup)
{
    // References into an earlier world go first, whatever happens next.
    ResetPhysics();
    fPhysicsCounter = groupCounter;
    if (!world || !IsVisibleWithAncestors() || !physicsOptions.fPhysicsEnabled)
        return;
    fPhysicsBoneGroup = std::clamp(boneGroup, 1, kLargestGroup);

    // The bones are posed from their channels even at the first frames, so a run that starts
    // again does not begin from the pose an earlier run left behind.
    const int32_t before = std::max(OffsetFrame(frame, -1), 0);
    const int64_t offset = TotalTimingOffset();
    PoseSkeletonAtFrame(OffsetFrame(before, offset));
    GetLayerTransform(before, physicsLayerMatrix, document);
    physicsMatrix.Identity();
    ComposeAncestors(*this, before, physicsLayerMatrix, physicsMatrix);

    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone)
            continue;
        Platform::PhysicsBody* body = CreateBoneBody(*bone, physicsLayerMatrix, *world);
        bone->fPhysicsBody = body;
        if (!body || fSkeleton.GetBone(bone->fParent))
            continue;
        if (physicsOptions.fPivotOnOrigin) {
            Platform::PhysicsRevoluteJointDef pin;
            pin.Initialize(world->GetGroundBody(), body, {bone->fPhysicsAnchor.x, bone->fPhysicsAnchor.y});
            pin.enableMotor = physicsOptions.fEnableMotor;
            pin.motorSpeed = physicsOptions.fMotorSpeed.Value();
            pin.maxMotorTorque = physicsOptions.fMotorTorque;
            physicsJoint = world->CreateJoint(pin);
        }
        const QV_Vector2& velocity = physicsOptions.fInitialVelocity;
        body->SetLinearVelocity({velocity.x * kPhysicsScale, velocity.y * kPhysicsScale});
        // A root bone held by its own body would fight the simulation through its angle limits.
        bone->fConstraints = false;
    }
    if (!physicsOptions.fStaticBody)
        JoinBoneBodies(frame, physicsLayerMatrix, *world);
    AttachBoundChildren(frame, *world, groupCounter, boneGroup);

    ++boneGroup;
    PoseSkeletonAtFrame(curFrame);
}

Platform::PhysicsBody* BoneLayer::CreateBoneBody(K_Bone& bone, const QV_Matrix& toGroup,
                                                 Platform::PhysicsWorld& world)
{
    const float halfWidth = HalfWidth(bone, fSkeleton.fBindingMode);
    if (!(halfWidth >= kThinnestBone))
        return nullptr;
    QV_Matrix placed = toGroup;
    placed.Multiply(bone.fMovedMatrix);
    const Platform::PhysicsVec2 base = Scaled(placed, 0.0f, 0.0f);
    const Platform::PhysicsVec2 tip = Scaled(placed, bone.fLength, 0.0f);
    const float radius = Distance(Scaled(placed, bone.fLength + halfWidth, 0.0f), tip);

    Platform::PhysicsBodyDef def;
    def.position = base;
    def.allowSleep = true;
    def.isSleeping = physicsOptions.fSleeping;
    def.userData = static_cast<KavoLayer*>(this);
    Platform::PhysicsBody* body = world.CreateBody(def);
    if (!body)
        return nullptr;
    bone.fPhysicsAnchor = QV_Vector2(base.x, base.y);

    Platform::PhysicsShapeDef look;
    if (!physicsOptions.fStaticBody) {
        look.density = physicsOptions.fDensity;
        look.friction = physicsOptions.fFriction;
        look.restitution = physicsOptions.fRestitution;
        const int32_t category = ((fPhysicsCounter % kCategoryBits) + kCategoryBits) % kCategoryBits;
        look.filter.categoryBits = static_cast<uint16_t>(1u << category);
        look.filter.maskBits = static_cast<uint16_t>(look.filter.categoryBits | 1u);
    }
    look.filter.groupIndex = static_cast<int16_t>(-fPhysicsBoneGroup);

    // Shapes the engine cannot take (a bone too short for its box, a layer scaled to nothing)
    // are refused one by one; the bone keeps the rest.
    const Platform::PhysicsVec2 along {tip.x - base.x, tip.y - base.y};
    Platform::PhysicsCircleDef circle;
    static_cast<Platform::PhysicsShapeDef&>(circle) = look;
    circle.radius = radius;
    body->CreateShape(circle);
    circle.localPosition = along;
    body->CreateShape(circle);
    Platform::PhysicsPolygonDef box;
    static_cast<Platform::PhysicsShapeDef&>(box) = look;
    box.SetAsBox(Distance(tip, base) / 2.0f, radius, {along.x / 2.0f, along.y / 2.0f},
                 std::atan2(along.y, along.x));
    body->CreateShape(box);
    if (!physicsOptions.fStaticBody)
        body->SetMassFromShapes();
    return body;
}

void BoneLayer::JoinBoneBodies(int32_t frame, const QV_Matrix& toGroup, Platform::PhysicsWorld& world)
{
    const int32_t documentFrame = OffsetFrame(frame, TotalTimingOffset());
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || !bone->fPhysicsBody)
            continue;
        auto* body = static_cast<Platform::PhysicsBody*>(bone->fPhysicsBody);
        if (K_Bone* parentBone = ParentWithBody(fSkeleton, *bone)) {
            Platform::PhysicsRevoluteJointDef hinge;
            hinge.Initialize(static_cast<Platform::PhysicsBody*>(parentBone->fPhysicsBody), body,
                             {bone->fPhysicsAnchor.x, bone->fPhysicsAnchor.y});
            const float speed = bone->fPhysicsMotorSpeed.GetValue(documentFrame);
            hinge.enableMotor = bone->fPhysicsReturnToZero || bone->fPhysicsTorque > kMotorThreshold
                                || std::fabs(speed) > kMotorThreshold;
            hinge.motorSpeed = bone->fPhysicsReturnToZero ? 0.0f : speed;
            hinge.maxMotorTorque = bone->fPhysicsReturnToZero ? std::max(bone->fPhysicsTorque, kReturnToZeroTorque)
                                                              : bone->fPhysicsTorque;
            // Limits the wrong way round would make the engine refuse the joint, and the bone
            // would fall off its parent.
            if (bone->fConstraints && bone->fMinConstraint <= bone->fMaxConstraint) {
                hinge.enableLimit = true;
                hinge.lowerAngle = -bone->fMaxConstraint;
                hinge.upperAngle = -bone->fMinConstraint;
            }
            bone->fPhysicsJoint = world.CreateJoint(hinge);
        }
        if (bone->fPhysicsLockTip) {
            QV_Matrix placed = toGroup;
            placed.Multiply(bone->fMovedMatrix);
            Platform::PhysicsRevoluteJointDef lock;
            lock.Initialize(world.GetGroundBody(), body, Scaled(placed, bone->fLength, 0.0f));
            lock.enableMotor = true;
            lock.motorSpeed = 0.0f;
            lock.maxMotorTorque = bone->fPhysicsTorque;
            world.CreateJoint(lock);
        }
    }
}

void BoneLayer::AttachBoundChildren(int32_t frame, Platform::PhysicsWorld& world, int32_t& groupCounter,
                                    int32_t& boneGroup)
{
    for (KavoLayer* child : fLayers) {
        if (child->LayerType() != LT_VECTOR)
            continue;
        K_Bone* bone = fSkeleton.GetBone(child->LayerParentBone());
        if (!bone || !bone->fPhysicsBody)
            continue;
        child->CreatePhysicsBodies(frame, &world, groupCounter, boneGroup);
        Platform::PhysicsBody* childBody = child->physicsBody;
        if (!childBody)
            continue;
        auto* boneBody = static_cast<Platform::PhysicsBody*>(bone->fPhysicsBody);
        Platform::PhysicsRevoluteJointDef weld;
        weld.Initialize(boneBody, childBody, boneBody->GetPosition());
        weld.enableLimit = true;
        weld.lowerAngle = 0.0f;
        weld.upperAngle = 0.0f;
        world.CreateJoint(weld);
    }
}
