// A layer's body at frame changes: nudges, motors, respawns, and letting go outside a physics group.
#include "lib_kavo/layers/kavolayer.h"

#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsrevolutejoint.h"
#include "platform/physics/physicsworld.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// A group running physics with one vector layer whose unit-mass box body sits at the origin.
class LayerPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Physics has to run in the group, or the layer would forget its body at the first
        // SetCurFrame.
        group.fEnablePhysics.SetValue(0, true);
        layer = new MeshLayer;
        group.AddLayer(layer);
        body = world.CreateBody(PhysicsBodyDef());
        PhysicsPolygonDef box;
        // The arguments are half extents, so the box is 1 x 1 and its mass at density 1 is 1.
        box.SetAsBox(0.5f, 0.5f);
        box.density = 1.0f;
        body->CreateShape(box);
        // The mass is taken from the shapes, so this has to follow CreateShape.
        body->SetMassFromShapes();
        layer->physicsBody = body;
    }

    // There is no gravity and the tests do not step the world, so the velocities they read come
    // from the layer's frame changes alone. Declared before the group, the world is also destroyed
    // after it.
    PhysicsWorld world{PhysicsVec2{0.0f, 0.0f}, true};
    GroupLayer group;
    MeshLayer* layer;
    PhysicsBody* body;
};

} // namespace

TEST_F(LayerPhysicsTest, ANudgeKeyedAtTheFramePushesTheBodyFiveTimesOver)
{
    // Five times (0.2, -0.1) gives the velocity (1.0, -0.5) expected below.
    layer->fPhysicsNudge.SetValue(3, QV_Vector2(0.2f, -0.1f));
    layer->fPhysicsNudge.SetValue(4, QV_Vector2(0.0005f, 0.0f));
    layer->fPhysicsNudge.SetValue(6, QV_Vector2(0.0f, 0.0f));
    // The body sleeps first, so that the later check shows the nudge waking it.
    body->PutToSleep();
    layer->SetCurFrame(2);
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f) << "no key at frame 2";
    layer->SetCurFrame(3);
    EXPECT_NEAR(body->GetLinearVelocity().x, 1.0f, 1e-5f);
    EXPECT_NEAR(body->GetLinearVelocity().y, -0.5f, 1e-5f);
    EXPECT_FALSE(body->IsSleeping());
    // The velocity is zeroed so that the next check sees what frame 4 alone adds.
    body->SetLinearVelocity({0.0f, 0.0f});
    layer->SetCurFrame(4);
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f) << "a squared length of 2.5e-7 is no nudge";

    // At frame 0 there is no nudge, even with a key there.
    layer->fPhysicsNudge.SetValue(0, QV_Vector2(1.0f, 0.0f));
    layer->SetCurFrame(0);
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
}

TEST_F(LayerPhysicsTest, TheMotorFollowsItsAnimatedSpeed)
{
    PhysicsRevoluteJointDef def;
    def.Initialize(world.GetGroundBody(), body, {0.0f, 0.0f});
    layer->physicsJoint = world.CreateJoint(def);
    ASSERT_NE(layer->physicsJoint, nullptr);
    layer->physicsOptions.fMotorSpeed.SetValue(5, 2.0f);
    layer->physicsOptions.fMotorSpeed.SetKeyInterp(5, INTERP_LINEAR, 0.0f, 0.0f);
    layer->SetCurFrame(5);
    EXPECT_EQ(layer->physicsJoint->GetMotorSpeed(), 0.0f) << "the motor is off";
    layer->physicsOptions.fEnableMotor = true;
    // The same frame is set again: the speed reaches the joint even though the frame number has
    // not changed.
    layer->SetCurFrame(5);
    EXPECT_FLOAT_EQ(layer->physicsJoint->GetMotorSpeed(), 2.0f);
}

TEST_F(LayerPhysicsTest, RespawningPutsTheBodyBackEveryIntervalAsleepWhenAsked)
{
    layer->physicsOptions.fRespawnInterval = 10;
    // Like a nudge, the initial velocity is scaled by five: (0.1, 0.2) becomes (0.5, 1.0).
    layer->physicsOptions.fInitialVelocity = QV_Vector2(0.1f, 0.2f);
    layer->physicsSpawnPos = QV_Vector2(2.0f, 3.0f);
    // The body is moved and turned away from its spawn place so that a respawn shows in both
    // position and angle.
    body->SetXForm({7.0f, 7.0f}, 1.0f);
    layer->SetCurFrame(9);
    EXPECT_EQ(body->GetPosition().x, 7.0f) << "not due yet";
    layer->SetCurFrame(10);
    EXPECT_EQ(body->GetPosition().x, 2.0f);
    EXPECT_EQ(body->GetPosition().y, 3.0f);
    EXPECT_EQ(body->GetAngle(), 0.0f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.5f, 1e-6f);
    EXPECT_NEAR(body->GetLinearVelocity().y, 1.0f, 1e-6f);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_EQ(layer->lastRespawnFrame, 10);

    layer->physicsOptions.fSleeping = true;
    body->SetXForm({7.0f, 7.0f}, 1.0f);
    // Frames 20 and 30 were both passed over since the respawn at 10. The body is put back and the
    // last due frame, 30, is recorded rather than 35, which keeps later respawns on multiples of
    // the interval.
    layer->SetCurFrame(35);
    EXPECT_EQ(body->GetPosition().x, 2.0f);
    EXPECT_TRUE(body->IsSleeping());
    // A body put to sleep gets no initial velocity.
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(layer->lastRespawnFrame, 30);

    // A far frame from a file catches up at once.
    layer->SetCurFrame(2000000005);
    // Going there in steps of 10 would take about 200 million rounds, so the frame has to be
    // computed.
    EXPECT_EQ(layer->lastRespawnFrame, 2000000000);
}

TEST_F(LayerPhysicsTest, TheBodyIsForgottenWhereNoGroupRunsPhysicsForTheLayer)
{
    layer->SetCurFrame(1);
    EXPECT_EQ(layer->physicsBody, body);
    EXPECT_EQ(layer->PhysicsParent(1), &group);

    layer->physicsOptions.fPhysicsEnabled = false;
    layer->SetCurFrame(1);
    EXPECT_EQ(layer->physicsBody, nullptr);

    layer->physicsOptions.fPhysicsEnabled = true;
    // The layer has dropped its pointer, so it is given the body again before the baked case.
    layer->physicsBody = body;
    group.UseBakedPhysics(true);
    EXPECT_EQ(layer->PhysicsParent(1), nullptr);
    EXPECT_EQ(group.PhysicsParent(1), &group) << "a baked group plays its own keys";
    layer->SetCurFrame(1);
    EXPECT_EQ(layer->physicsBody, nullptr);
}

TEST(GroupPhysicsSwitchTest, PhysicsIsOnPerFrameOrAnywhereForANegativeFrame)
{
    GroupLayer group;
    EXPECT_FALSE(group.IsPhysicsEnabled(-1));
    group.fEnablePhysics.SetValue(20, true);
    group.fEnablePhysics.SetValue(30, false);
    EXPECT_FALSE(group.IsPhysicsEnabled(10));
    EXPECT_TRUE(group.IsPhysicsEnabled(25));
    EXPECT_FALSE(group.IsPhysicsEnabled(35));
    EXPECT_TRUE(group.IsPhysicsEnabled(-1));
    group.timingOffset = 10;
    // The offset is added to the frame asked for: 15 is read as 25, between the keys at 20 and 30.
    EXPECT_TRUE(group.IsPhysicsEnabled(15));
}

TEST(LayerPhysicsParentTest, TheNearestUnbakedGroupRunningPhysicsAboveOnlyThroughPlainGroups)
{
    GroupLayer outer;
    GroupLayer* inner = new GroupLayer;
    MeshLayer* layer = new MeshLayer;
    outer.AddLayer(inner);
    inner->AddLayer(layer);
    EXPECT_EQ(layer->PhysicsParent(0), nullptr);
    outer.fEnablePhysics.SetValue(0, true);
    inner->fEnablePhysics.SetValue(0, true);
    // Both groups qualify, and the inner one is met first on the way up.
    EXPECT_EQ(layer->PhysicsParent(0), inner);
    inner->UseBakedPhysics(true);
    EXPECT_EQ(layer->PhysicsParent(0), &outer) << "a higher group qualifies";
    outer.UseBakedPhysics(true);
    EXPECT_EQ(layer->PhysicsParent(0), nullptr);

    // The walk stops at the first ancestor that is not a plain group.
    BoneLayer bones;
    GroupLayer* below = new GroupLayer;
    MeshLayer* carried = new MeshLayer;
    bones.AddLayer(below);
    below->AddLayer(carried);
    // The bone layer runs physics itself, yet it does not count: the walk passes the group below
    // it, which has physics off, and ends at the bone layer.
    bones.fEnablePhysics.SetValue(0, true);
    EXPECT_EQ(carried->PhysicsParent(0), nullptr);
    below->fEnablePhysics.SetValue(0, true);
    EXPECT_EQ(carried->PhysicsParent(0), below);
}
