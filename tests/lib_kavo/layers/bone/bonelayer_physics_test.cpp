// The bodies and joints a bone layer builds in its group's world, and skeletons under simulation:
// hanging chains, locked tips, bound vector layers, baked keys and shapes the engine refuses.
#include "lib_kavo/layers/bone/bonelayer.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsrevolutejoint.h"
#include "platform/physics/physicsworld.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Platform;

namespace {

// The bone stores its body as an untyped pointer, so the cast holds only while a real body is
// stored there. Tests that plant another address in the field compare it with null and do not come
// through here.
PhysicsBody* BodyOf(K_Bone* bone)
{
    return static_cast<PhysicsBody*>(bone->fPhysicsBody);
}

// A bone without a joint gives null, which the tests use to tell roots and unjoined bones from
// hinged ones.
PhysicsRevoluteJoint* JointOf(K_Bone* bone)
{
    return static_cast<PhysicsRevoluteJoint*>(bone->fPhysicsJoint);
}

// The capsule's box: the only polygon among the bone body's shapes.
bool BoxOf(PhysicsBody* body, PhysicsPolygonDef& box)
{
    // A null body ends the loop at once and gives false, so callers can pass a bone that got none.
    // The box is usable only when the result is true.
    for (int32_t i = 0; body && i < body->CountShapes(); ++i) {
        if (body->GetPolygon(i, box))
            return true;
    }
    return false;
}

// The farthest reach from the body's origin along one axis, not the full width. A box lying 2.5 to
// either side gives 2.5, while one running from the origin to 10 gives 10. That suits bone bodies,
// whose origin is at the bone's base.
float Extent(const PhysicsPolygonDef& box, bool alongY)
{
    float most = 0.0f;
    for (int32_t k = 0; k < box.vertexCount; ++k)
        most = std::max(most, std::fabs(alongY ? box.vertices[k].y : box.vertices[k].x));
    return most;
}

// Where the bone body's tip lies in the world.
PhysicsVec2 TipOf(PhysicsBody* body, float length)
{
    // The body's origin is the bone's base and its angle the bone's direction. The length is given
    // in layer units and becomes 5 simulation units for each.
    const PhysicsVec2 base = body->GetPosition();
    const float angle = body->GetAngle();
    return {base.x + 5.0f * length * std::cos(angle), base.y + 5.0f * length * std::sin(angle)};
}

float Distance(PhysicsVec2 a, PhysicsVec2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A document at 24 frames per second, a group with physics on from frame 0 and a bone layer in
// region binding inside it.
class BonePhysicsTest : public ::testing::Test {
protected:
    // Physics is keyed on at frame 0, so it already applies at the frame before the default build.
    // Region binding lets a test set the capsule's width through fPhysicsRadius alone, independent
    // of the bone's length.
    void SetUp() override
    {
        doc.SetFps(24.0f);
        group = new GroupLayer;
        group->fEnablePhysics.SetValue(0, true);
        doc.AddLayer(group);
        layer = new BoneLayer;
        layer->fSkeleton.fBindingMode = REGION_BINDING;
        group->AddLayer(layer);
    }

    // n bones of length 1 along x from the origin, each 0.1 thick on either side.
    void HorizontalChain(int32_t n)
    {
        // Each bone sits one unit along its parent, so in the world the bases lie at x = 0, 5, 10
        // and so on. The matrices are refreshed after the last bone.
        for (int32_t i = 0; i < n; ++i) {
            K_Bone* bone = test::PlaceBone(layer->fSkeleton, i - 1, QV_Vector2(i == 0 ? 0.0f : 1.0f, 0.0f), 0.0f);
            bone->fPhysicsRadius = 0.2f;
        }
        layer->fSkeleton.UpdateBoneMatrix(-1);
    }

    // Both counters are passed by reference and advanced by the layer, so they start at 1 again
    // here and every build gets the same collision category and group. The default frame 1 poses
    // the bodies at frame 0.
    void Build(int32_t frame = 1)
    {
        int32_t counter = 1;
        int32_t boneGroup = 1;
        layer->CreatePhysicsBodies(frame, &world, counter, boneGroup);
    }

    KavoDoc doc;
    GroupLayer* group;
    BoneLayer* layer;
    PhysicsWorld world {PhysicsVec2 {0.0f, -10.0f}, true};
};

} // namespace

TEST(BonePhysicsShapes, TheCapsuleWidthFollowsTheBindingModeAndThinBonesGetNoBody)
{
    struct Case {
        std::string name;
        int32_t binding;
        float radius, strength;
        float halfWidth;
    };
    // About 0.299 for the bone of length 2 used here. In flexible binding this is multiplied by
    // the physics radius, or by the strength when the radius is negative, so a factor of 0.5 gives
    // about 0.150.
    const float flexible = std::sqrt(std::sqrt(2.0f * 4.0f * 0.001f));
    const std::vector<Case> cases = {
        {"flexible, physics radius", FLEXI_BINDING, 1.0f, 0.5f, flexible},
        {"flexible, strength when no radius", FLEXI_BINDING, -1.0f, 0.5f, flexible * 0.5f},
        {"region", REGION_BINDING, 0.5f, 3.0f, 0.5f},
        {"other modes: a fifth of the length", 0, 0.5f, 3.0f, 0.4f},
        {"too thin", REGION_BINDING, 0.0f, 3.0f, 0.0f},
        {"a width that is not a number", REGION_BINDING, NAN, NAN, 0.0f},
    };
    for (const Case& c : cases) {
        BoneLayer layer;
        layer.fSkeleton.fBindingMode = c.binding;
        K_Bone* bone = test::PlaceBone(layer.fSkeleton, -1, QV_Vector2(0, 0), 0.0f, 2.0f);
        bone->fPhysicsRadius = c.radius;
        bone->fStrength = c.strength;
        PhysicsWorld world {PhysicsVec2 {0.0f, 0.0f}, true};
        int32_t counter = 1;
        int32_t boneGroup = 1;
        layer.CreatePhysicsBodies(1, &world, counter, boneGroup);
        // A half width of 0 in the table stands for no body at all. The NaN case belongs here
        // because comparisons with NaN are false: a check for too small a width would let it
        // through, one for a sufficient width does not.
        if (c.halfWidth == 0.0f) {
            EXPECT_EQ(bone->fPhysicsBody, nullptr) << c.name;
            EXPECT_EQ(world.GetBodyCount(), 1) << c.name << ": the ground alone";
            continue;
        }
        PhysicsPolygonDef box;
        ASSERT_TRUE(BoxOf(BodyOf(bone), box)) << c.name;
        // The circles round off the two ends and the box joins them. With length 2 the box reaches
        // 10 simulation units from the base, and the group number has moved on by one for the next
        // layer.
        EXPECT_EQ(BodyOf(bone)->CountShapes(), 3) << c.name << ": two circles and the box";
        EXPECT_NEAR(Extent(box, true), 5.0f * c.halfWidth, 1e-4f) << c.name;
        EXPECT_NEAR(Extent(box, false), 10.0f, 1e-4f) << c.name << ": from base to tip";
        EXPECT_EQ(boneGroup, 2) << c.name;
    }
}

TEST_F(BonePhysicsTest, StaticLayersKeepTheDefaultsAndMovingOnesTakeTheLayersOptions)
{
    HorizontalChain(1);
    K_Bone* bone = layer->fSkeleton.GetBone(0);
    struct Case {
        bool isStatic;
        float density, friction, restitution;
        uint16_t category, mask;
    };
    // A static body keeps category 1 and collides with every category. The moving layer, built
    // with counter 1, gets bit 1, which is category 2, and the mask 3: its own category and the
    // static one.
    const Case cases[] = {{true, 0.0f, 0.2f, 0.0f, 1, 0xFFFF}, {false, 2.0f, 0.7f, 0.25f, 2, 3}};
    for (const Case& c : cases) {
        layer->physicsOptions.fStaticBody = c.isStatic;
        layer->physicsOptions.fDensity = 2.0f;
        layer->physicsOptions.fFriction = 0.7f;
        layer->physicsOptions.fRestitution = 0.25f;
        Build();
        PhysicsBody* body = BodyOf(bone);
        ASSERT_NE(body, nullptr);
        // User data comes back as an untyped pointer, so it has to be stored as the base class
        // pointer that readers will cast it to; the address of the derived object need not be the
        // same.
        EXPECT_EQ(body->GetUserData(), static_cast<KavoLayer*>(layer));
        EXPECT_EQ(body->IsStatic(), c.isStatic);
        PhysicsPolygonDef box;
        ASSERT_TRUE(BoxOf(body, box));
        EXPECT_FLOAT_EQ(box.density, c.density) << c.isStatic;
        EXPECT_FLOAT_EQ(box.friction, c.friction) << c.isStatic;
        EXPECT_FLOAT_EQ(box.restitution, c.restitution) << c.isStatic;
        EXPECT_EQ(box.filter.categoryBits, c.category) << c.isStatic;
        EXPECT_EQ(box.filter.maskBits, c.mask) << c.isStatic;
        // Shapes that share a negative group index do not collide, so the overlapping capsules of
        // neighbouring bones do not push each other apart at the joints.
        EXPECT_EQ(box.filter.groupIndex, -1) << c.isStatic;
    }
}

TEST_F(BonePhysicsTest, CategoriesCountRoundBySixteenSoNoCounterLeavesALayerWithoutOne)
{
    HorizontalChain(1);
    struct Case {
        int32_t counter;
        uint16_t category;
    };
    // The category is one bit, chosen by the counter modulo 16: 24 leaves 8 and gives 0x100, and
    // -1 wraps round to 15 and gives 0x8000. Without the wrap, 16 would shift the bit out of the
    // 16-bit field and leave 0.
    const Case cases[] = {{0, 1}, {1, 2}, {15, 0x8000}, {16, 1}, {17, 2}, {24, 0x100}, {31, 0x8000}, {-1, 0x8000}};
    for (const Case& c : cases) {
        int32_t counter = c.counter;
        int32_t boneGroup = 1;
        layer->CreatePhysicsBodies(1, &world, counter, boneGroup);
        PhysicsPolygonDef box;
        ASSERT_TRUE(BoxOf(BodyOf(layer->fSkeleton.GetBone(0)), box));
        EXPECT_EQ(box.filter.categoryBits, c.category) << c.counter;
        // Bit 0 is kept in the mask whatever the category, so moving bones still meet static
        // bodies. For counters 0 and 16 it is the layer's own bit as well.
        EXPECT_EQ(box.filter.maskBits, c.category | 1) << c.counter;
    }
}

TEST_F(BonePhysicsTest, BodiesArePosedAtTheFrameBeforeInTheSpaceOfThePhysicsGroup)
{
    // A plain group between the physics group and the layer moves the bodies too.
    group->RemoveLayer(layer);
    auto* plain = new GroupLayer;
    plain->fTranslation.SetValue(0, QV_Vector3(2.0f, 0.0f, 0.0f));
    group->AddLayer(plain);
    plain->AddLayer(layer);
    HorizontalChain(1);
    K_Bone* bone = layer->fSkeleton.GetBone(0);
    // Both keys sit at frame 4, the frame before the build. There the bone's base is at 2 + 1 = 3
    // across and 1 up, which is (15, 5) in the world.
    bone->fAnimPos.SetValue(4, QV_Vector2(1.0f, 0.0f));
    layer->fTranslation.SetValue(4, QV_Vector3(0.0f, 1.0f, 0.0f));

    Build(5);
    ASSERT_NE(BodyOf(bone), nullptr);
    EXPECT_NEAR(BodyOf(bone)->GetPosition().x, 15.0f, 1e-4f);
    EXPECT_NEAR(BodyOf(bone)->GetPosition().y, 5.0f, 1e-4f);
    test::ExpectPoint(bone->fPhysicsAnchor, 15.0f, 5.0f, 1e-4f);
    // The pose at frame 4 is needed for placing the bodies only; afterwards the skeleton shows the
    // layer's current frame again.
    test::ExpectPoint(bone->fPos, 0.0f, 0.0f);
    // Elements 12 and 13 are the matrix's shifts in x and y. The plain group's 2 belongs to the
    // ancestors' matrix and the layer's own 1 to the other, so neither shift is counted twice.
    EXPECT_NEAR(layer->physicsMatrix[12], 2.0f, 1e-5f) << "the ancestors' part alone";
    EXPECT_NEAR(layer->physicsLayerMatrix[13], 1.0f, 1e-5f);

    // A pose left behind by an earlier run is not where a new one starts.
    bone->fPos = QV_Vector2(9.0f, 9.0f);
    layer->fSkeleton.UpdateBoneMatrix(-1);
    // Posed at frame 0 the base is at the plain group's shift of 2, hence 10. If the leftover
    // position were used, x would be 11 * 5 = 55.
    Build(1);
    EXPECT_NEAR(BodyOf(bone)->GetPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(BodyOf(bone)->GetPosition().y, 0.0f, 1e-4f);
}

TEST_F(BonePhysicsTest, JointsCarryTheBonesMotorsLimitsAndThePinToTheGround)
{
    // One chain covers every kind of joint, since each bone below the root is hinged to its parent
    // and has its own settings. The bone without thickness sits near the end so that its child
    // shows what happens when the parent has no body.
    HorizontalChain(5);
    K_Bone* root = layer->fSkeleton.GetBone(0);
    K_Bone* returning = layer->fSkeleton.GetBone(1);
    K_Bone* limited = layer->fSkeleton.GetBone(2);
    K_Bone* driven = layer->fSkeleton.GetBone(3);
    K_Bone* thin = layer->fSkeleton.GetBone(4);
    K_Bone* afterThin = test::PlaceBone(layer->fSkeleton, 4, QV_Vector2(1.0f, 0.0f), 0.0f);
    afterThin->fPhysicsRadius = 0.2f;
    thin->fPhysicsRadius = 0.0f;
    layer->fSkeleton.UpdateBoneMatrix(-1);
    root->fConstraints = true;
    returning->fPhysicsReturnToZero = true;
    limited->fConstraints = true;
    limited->fMinConstraint = -0.5f;
    limited->fMaxConstraint = 0.2f;
    limited->fPhysicsTorque = 0.0f;
    driven->fPhysicsMotorSpeed.SetValue(0, 2.0f);
    layer->physicsOptions.fPivotOnOrigin = true;
    layer->physicsOptions.fEnableMotor = true;
    layer->physicsOptions.fMotorSpeed.SetValue(0, 1.5f);
    // No frame change runs before the build in this test, so the option's channel is put on frame
    // 0 by hand.
    layer->physicsOptions.fMotorSpeed.SetCurFrame(0);
    layer->physicsOptions.fInitialVelocity = QV_Vector2(1.0f, 0.0f);

    Build();
    ASSERT_NE(layer->physicsJoint, nullptr);
    EXPECT_TRUE(layer->physicsJoint->IsMotorEnabled());
    EXPECT_FLOAT_EQ(layer->physicsJoint->GetMotorSpeed(), 1.5f);
    EXPECT_FALSE(root->fConstraints) << "a root with a body loses its angle constraint";
    EXPECT_EQ(root->fPhysicsJoint, nullptr);
    // Velocities are scaled like lengths: 1 layer unit per second becomes 5.
    EXPECT_FLOAT_EQ(BodyOf(root)->GetLinearVelocity().x, 5.0f);

    ASSERT_NE(JointOf(returning), nullptr);
    // Returning to zero needs a running motor even at speed 0, because later frame changes steer
    // the bone through the motor's speed.
    EXPECT_TRUE(JointOf(returning)->IsMotorEnabled());
    EXPECT_FLOAT_EQ(JointOf(returning)->GetMotorSpeed(), 0.0f);
    ASSERT_NE(JointOf(limited), nullptr);
    EXPECT_FALSE(JointOf(limited)->IsMotorEnabled()) << "no torque, no speed";
    EXPECT_TRUE(JointOf(limited)->IsLimitEnabled());
    ASSERT_NE(JointOf(driven), nullptr);
    EXPECT_TRUE(JointOf(driven)->IsMotorEnabled());
    EXPECT_FLOAT_EQ(JointOf(driven)->GetMotorSpeed(), 2.0f);
    EXPECT_EQ(thin->fPhysicsBody, nullptr);
    EXPECT_EQ(thin->fPhysicsJoint, nullptr);
    EXPECT_NE(afterThin->fPhysicsBody, nullptr);
    EXPECT_EQ(afterThin->fPhysicsJoint, nullptr) << "its parent has no body to join";

    // Limits the wrong way round leave the bone free to turn rather than loose.
    limited->fMinConstraint = 0.5f;
    Build();
    ASSERT_NE(JointOf(limited), nullptr);
    EXPECT_FALSE(JointOf(limited)->IsLimitEnabled());

    // A static layer's bones stand alone.
    layer->physicsOptions.fStaticBody = true;
    Build();
    EXPECT_EQ(JointOf(returning), nullptr);
}

TEST_F(BonePhysicsTest, AHiddenLayerOrOneWithoutPhysicsForgetsOldBodiesAndBuildsNone)
{
    HorizontalChain(1);
    K_Bone* bone = layer->fSkeleton.GetBone(0);
    struct Case {
        const char* name;
        bool visible, option;
    };
    // Each case takes away one of the two conditions, so either alone must prevent the bodies.
    const Case cases[] = {{"hidden", false, true}, {"option off", true, false}};
    for (const Case& c : cases) {
        layer->visible = c.visible;
        layer->physicsOptions.fPhysicsEnabled = c.option;
        // The world's address is merely a non-null mark for pointers left from an earlier run.
        // Nothing may follow them, only clear them.
        bone->fPhysicsBody = &world;
        bone->fPhysicsJoint = &world;
        Build();
        EXPECT_EQ(bone->fPhysicsBody, nullptr) << c.name;
        EXPECT_EQ(bone->fPhysicsJoint, nullptr) << c.name;
        EXPECT_EQ(world.GetBodyCount(), 1) << c.name;
    }
}

TEST_F(BonePhysicsTest, AChainHangsFromItsPinnedRootAndPlaysBackBaked)
{
    HorizontalChain(3);
    // Motors that hold speed 0 with little torque act as friction in the joints, so the chain
    // comes to rest.
    layer->physicsOptions.fPivotOnOrigin = true;
    layer->physicsOptions.fEnableMotor = true;
    layer->physicsOptions.fMotorSpeed.SetValue(0, 0.0f);
    layer->physicsOptions.fMotorTorque = 200.0f;
    for (int32_t i = 1; i < 3; ++i)
        layer->fSkeleton.GetBone(i)->fPhysicsTorque = 150.0f;

    // Frame 0 starts the simulation and the jump to 480 runs twenty seconds of it, long enough for
    // the friction to use up the swing. The group works through the frames in between, which is
    // why frame 30 has keys as well.
    group->SetCurFrame(0);
    group->SetCurFrame(480);
    std::vector<K_Bone*> bones;
    for (int32_t i = 0; i < 3; ++i) {
        bones.push_back(layer->fSkeleton.GetBone(i));
        ASSERT_NE(BodyOf(bones[i]), nullptr);
    }
    // Hanging straight, the three bases lie at about 0, -5 and -10, so the bound of -7 for the
    // last leaves room for a slight bend. The loop below checks that each bone's base still meets
    // its parent's tip.
    EXPECT_LT(Distance(BodyOf(bones[0])->GetPosition(), {0.0f, 0.0f}), 0.1f) << "held at its pin";
    EXPECT_NEAR(BodyOf(bones[0])->GetAngle(), -1.5707964f, 0.3f) << "hanging down";
    EXPECT_LT(BodyOf(bones[2])->GetPosition().y, -7.0f);
    EXPECT_LT(std::fabs(BodyOf(bones[2])->GetAngularVelocity()), 0.01f) << "at rest";
    for (int32_t i = 1; i < 3; ++i)
        EXPECT_LT(Distance(BodyOf(bones[i])->GetPosition(), TipOf(BodyOf(bones[i - 1]), 1.0f)), 0.1f) << i;

    // Read back and baked: the root points down, and every frame run has its keys.
    EXPECT_LT(std::sin(bones[0]->fAngle), -0.9f);
    std::vector<float> baked;
    for (K_Bone* bone : bones) {
        EXPECT_TRUE(bone->fAnimAngle.HasKey(480));
        EXPECT_TRUE(bone->fAnimAngle.HasKey(30));
        baked.push_back(bone->fAnimAngle.GetValue(30));
    }
    // Proves that the chain was moving at frame 30; keys that merely repeated the initial pose
    // would make the playback check empty.
    EXPECT_NE(baked[0], 0.0f);

    // From here the angles come from the keys. With the world gone and the body pointers cleared,
    // nothing else could reproduce the values recorded above.
    group->UseBakedPhysics(true);
    group->SetCurFrame(30);
    EXPECT_EQ(group->fPhysicsWorld, nullptr);
    for (size_t i = 0; i < bones.size(); ++i) {
        EXPECT_EQ(bones[i]->fPhysicsBody, nullptr);
        EXPECT_FLOAT_EQ(bones[i]->fAngle, baked[i]) << i;
    }
}

TEST_F(BonePhysicsTest, AVectorLayerBoundToABoneWithABodyIsHeldToItRigidly)
{
    HorizontalChain(1);
    layer->physicsOptions.fPivotOnOrigin = true;
    // With its motor off, the root turns freely about its pin and falls, so the bound shape has a
    // real swing to follow.
    layer->physicsOptions.fEnableMotor = false;
    auto* hand = new MeshLayer;
    test::ShapeOver(hand->fMesh, test::Square(hand->fMesh, 0.8f, -0.1f, 0.2f), true);
    hand->SetLayerParentBone(0);
    layer->AddLayer(hand);
    auto* loose = new MeshLayer;
    test::ShapeOver(loose->fMesh, test::Square(loose->fMesh, 0.0f, 0.0f, 0.2f), true);
    layer->AddLayer(loose);

    Build();
    PhysicsBody* bone = BodyOf(layer->fSkeleton.GetBone(0));
    ASSERT_NE(hand->physicsBody, nullptr);
    EXPECT_EQ(loose->physicsBody, nullptr) << "bound to no bone";
    // Measured before the first step. A rigid connection must keep this distance and, as both
    // bodies start at the same angle, keep the angles equal too.
    const float reach = Distance(hand->physicsBody->GetPosition(), bone->GetPosition());
    // 384 steps of 1/384 second make one second of fall. The world is stepped directly, so no
    // frame change or baking takes part.
    for (int32_t i = 0; i < 24 * 16; ++i)
        world.Step(1.0f / 384.0f, 10);
    EXPECT_LT(bone->GetAngle(), -0.3f) << "it swung";
    EXPECT_NEAR(hand->physicsBody->GetAngle(), bone->GetAngle(), 0.1f);
    EXPECT_NEAR(Distance(hand->physicsBody->GetPosition(), bone->GetPosition()), reach, 0.1f);
}

TEST_F(BonePhysicsTest, ALockedTipStaysWhereItWasWhileTheBoneSwingsFromIt)
{
    HorizontalChain(1);
    K_Bone* bone = layer->fSkeleton.GetBone(0);
    // The root has no pin at its base here, so the locked tip at (5, 0) is the bone's sole support
    // and the base is the end that drops.
    bone->fPhysicsLockTip = true;
    group->SetCurFrame(0);
    // Twenty-two frames are a little under a second, time enough for the base to fall well below
    // the tip.
    group->SetCurFrame(22);
    ASSERT_NE(BodyOf(bone), nullptr);
    EXPECT_LT(Distance(TipOf(BodyOf(bone), 1.0f), {5.0f, 0.0f}), 0.1f);
    EXPECT_LT(BodyOf(bone)->GetPosition().y, -2.0f) << "swung down from its tip";
}

TEST_F(BonePhysicsTest, BakingWaitsOutThePerspectiveShadowPass)
{
    HorizontalChain(1);
    Build();
    K_Bone* bone = layer->fSkeleton.GetBone(0);
    ASSERT_NE(bone->fPhysicsBody, nullptr);
    layer->inPerspectiveShadowPass = true;
    // The layer is moved directly and not through its group, so the body built above stays in
    // place. Only the flag differs between the two calls, and the second must bake even though the
    // frame number has not changed.
    layer->SetCurFrame(3);
    EXPECT_FALSE(bone->fAnimAngle.HasKey(3));
    layer->inPerspectiveShadowPass = false;
    layer->SetCurFrame(3);
    EXPECT_TRUE(bone->fAnimAngle.HasKey(3));
}

TEST(BonePhysicsRefusedShapes, ShapesTheEngineRefusesLeaveTheRestOfTheSimulationRunning)
{
    struct Case {
        const char* name;
        float length;
        float scale;
        int32_t shapes;
    };
    // A bone too short for a box keeps its two circles; a layer scaled to nothing keeps bodies
    // without shapes, which stand still.
    const Case cases[] = {{"a bone too short for a box", 1e-6f, 1.0f, 2}, {"a layer scaled to 0", 1.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        KavoDoc doc;
        auto* group = new GroupLayer;
        group->fEnablePhysics.SetValue(0, true);
        doc.AddLayer(group);
        auto* layer = new BoneLayer;
        group->AddLayer(layer);
        layer->fSkeleton.fBindingMode = FLEXI_BINDING;
        K_Bone* bone = test::PlaceBone(layer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f, c.length);
        // The child is attached at the parent's tip, so the chain holds together at either length
        // and a joint is involved as well.
        K_Bone* child = test::PlaceBone(layer->fSkeleton, 0, QV_Vector2(c.length, 0), 0.0f, c.length);
        bone->fPhysicsRadius = 1.0f;
        child->fPhysicsRadius = 1.0f;
        layer->fSkeleton.UpdateBoneMatrix(-1);
        layer->fScale.SetValue(0, QV_Vector3(c.scale, c.scale, 1.0f));
        group->SetCurFrame(0);
        group->SetCurFrame(10);
        ASSERT_NE(BodyOf(bone), nullptr) << c.name;
        EXPECT_EQ(BodyOf(bone)->CountShapes(), c.shapes) << c.name;
        // Reading bodies back goes through the layer's matrix, which cannot be inverted at scale
        // 0. These checks make sure that no infinity or NaN from there reaches the position or the
        // angles, the child's included.
        EXPECT_TRUE(std::isfinite(bone->fPos.x) && std::isfinite(bone->fPos.y)) << c.name;
        EXPECT_TRUE(std::isfinite(bone->fAngle)) << c.name;
        EXPECT_TRUE(std::isfinite(child->fAngle)) << c.name;
    }
}
