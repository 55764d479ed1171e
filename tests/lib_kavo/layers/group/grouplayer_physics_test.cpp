// A group's physics: its sub-steps, when the simulation starts again, the physics switch, the
// collision categories of its children, forgetting bodies, and bodies that fall and turn.
#include "lib_kavo/layers/group/grouplayer.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsworld.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Platform;

namespace {

// Remembers every frame it is moved to, and the collision counter it is given.
class FrameProbe : public KavoLayer {
public:
    // Goes through the base class first, so the layer really is at the frame when it is written
    // down.
    void SetCurFrame(int32_t frame) override
    {
        KavoLayer::SetCurFrame(frame);
        fFrames.push_back(frame);
    }
    // Builds no body. It notes the counter it receives and then raises it, as a child that uses up
    // a number would, so a test can see whether that change reaches its siblings.
    void CreatePhysicsBodies(int32_t, PhysicsWorld*, int32_t& groupCounter, int32_t&) override
    {
        fCounter = groupCounter;
        ++groupCounter;
    }
    std::vector<int32_t> fFrames;
    int32_t fCounter = -1;
};

// A filled rectangle from (x, y) of the width and height.
MeshLayer* FilledRectangle(float x, float y, float width, float height)
{
    // The four corners form a closed curve with peaked points, so the outline has straight sides.
    // The caller gets the layer and hands it to a group with AddLayer.
    auto* layer = new MeshLayer;
    K_Curve* curve = test::MakeCurve(layer->fMesh, {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}},
                                     true, K_Curve::PEAKED);
    test::ShapeOver(layer->fMesh, curve, true);
    return layer;
}

// A bone layer with one bone of length 1 along x; its capsule's box is a polygon.
BoneLayer* OneBoneLayer()
{
    auto* layer = new BoneLayer;
    K_Bone* bone = test::PlaceBone(layer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    bone->fPhysicsRadius = 0.2f;
    layer->fSkeleton.UpdateBoneMatrix(-1);
    return layer;
}

// Looks through the first bone's shapes for a polygon and returns the filter of the first one
// found. A bone without a body skips the loop, fails the test and returns a default filter, so the
// caller goes on instead of reading through null.
PhysicsFilter BoxFilter(BoneLayer& layer)
{
    auto* body = static_cast<PhysicsBody*>(layer.fSkeleton.GetBone(0)->fPhysicsBody);
    PhysicsPolygonDef box;
    for (int32_t i = 0; body && i < body->CountShapes(); ++i) {
        if (body->GetPolygon(i, box))
            return box.filter;
    }
    ADD_FAILURE() << "no box";
    return box.filter;
}

// A document at 24 frames per second holding a group whose physics is on from frame 0.
class GroupPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.SetFps(24.0f);
        group = new GroupLayer;
        group->fEnablePhysics.SetValue(0, true);
        doc.AddLayer(group);
        probe = new FrameProbe;
        group->AddLayer(probe);
    }

    // The frames the probe was moved to by going to the frame.
    std::vector<int32_t> MovesFor(int32_t frame)
    {
        probe->fFrames.clear();
        group->SetCurFrame(frame);
        return probe->fFrames;
    }

    KavoDoc doc;
    GroupLayer* group;
    FrameProbe* probe;
};

} // namespace

TEST(GroupPhysicsSubSteps, TheFrameTimeIsHalvedUntilNoLongerAbove240th)
{
    struct Case {
        float fps;
        int32_t count;
        float step;
    };
    // At 24 frames per second 1/24 is halved to 1/48, 1/96, 1/192 and 1/384, the first value not
    // above 1/240, so there are 16 steps. At 30 three halvings land exactly on 1/240, which is
    // allowed, giving 8. Above 240 frames per second nothing is halved.
    const Case cases[] = {
        {24.0f, 16, 1.0f / 384.0f}, {30.0f, 8, 1.0f / 240.0f}, {60.0f, 4, 1.0f / 240.0f},
        {25.0f, 16, 1.0f / 400.0f}, {240.0f, 1, 1.0f / 240.0f}, {1000.0f, 1, 0.001f},
    };
    for (const Case& c : cases) {
        float step = 0.0f;
        EXPECT_EQ(GroupLayer::PhysicsSubSteps(1.0f / c.fps, step), c.count) << c.fps;
        EXPECT_FLOAT_EQ(step, c.step) << c.fps;
    }
    float step = 0.0f;
    // Bringing 1e9 seconds down to 1/240 would take 38 halvings; they stop after 16, which gives
    // 65536 steps.
    EXPECT_EQ(GroupLayer::PhysicsSubSteps(1e9f, step), 1 << 16) << "a broken rate stops halving";
}

TEST_F(GroupPhysicsTest, TheSimulationStartsAgainOrGoesOnAndMovesTheChildrenToEveryFrame)
{
    struct Case {
        std::string name;
        std::vector<int32_t> before;
        int32_t frame;
        std::vector<int32_t> moves;
        bool world;
    };
    // The first case restarts at the key on frame 0 and replays up to 3. Going from 3 to 5 adds
    // only 4 and 5, while going back from 5 to 2 replays from 0. Staying on frame 3 is a single
    // move that keeps the world.
    const std::vector<Case> cases = {
        {"from frame 0 it starts at the key", {0}, 3, {0, 1, 2, 3}, true},
        {"forward it goes on", {0, 3}, 5, {4, 5}, true},
        {"backwards it starts again", {0, 5}, 2, {0, 1, 2}, true},
        {"the same frame moves as usual", {0, 3}, 3, {3}, true},
    };
    for (const Case& c : cases) {
        // Going to frame 0 first gives each case the same starting point, whatever world the
        // previous one left behind.
        group->SetCurFrame(0);
        for (int32_t frame : c.before)
            group->SetCurFrame(frame);
        EXPECT_EQ(MovesFor(c.frame), c.moves) << c.name;
        EXPECT_EQ(group->fPhysicsWorld != nullptr, c.world) << c.name;
        EXPECT_EQ(group->fPhysicsListener != nullptr, c.world) << c.name;
    }
    EXPECT_EQ(MovesFor(0), (std::vector<int32_t> {0})) << "frame 0 moves as usual";
}

// At frame 4 the simulation is already running from the key at 0. On the way to 8 it passes the
// key at 6, which is later than frame 4, so the run restarts there and frame 5 is never visited.
TEST_F(GroupPhysicsTest, AKeyLaterThanThePreviousFrameStartsTheRunAtThatKeyInLocalFrames)
{
    group->fEnablePhysics.SetValue(6, true);
    group->SetCurFrame(0);
    group->SetCurFrame(4);
    EXPECT_EQ(MovesFor(8), (std::vector<int32_t> {6, 7, 8}));

    group->fEnablePhysics.Clear(0);
    group->fEnablePhysics.SetValue(0, false);
    group->fEnablePhysics.SetValue(12, true);
    // The keys are stored with the timing offset included and the children are moved in local
    // frames, so the key at 12 with an offset of 10 starts the run at 2.
    group->SetTimingOffset(10);
    group->SetCurFrame(0);
    EXPECT_EQ(MovesFor(5), (std::vector<int32_t> {2, 3, 4, 5})) << "the key at 12 is local frame 2";
}

TEST_F(GroupPhysicsTest, PhysicsOffOrBakedDestroysTheWorldAndTheChildrenMoveAsUsual)
{
    MeshLayer* box = FilledRectangle(0.0f, 0.0f, 1.0f, 1.0f);
    group->AddLayer(box);
    group->fEnablePhysics.SetValue(10, false);
    group->SetCurFrame(0);
    group->SetCurFrame(5);
    ASSERT_NE(group->fPhysicsWorld, nullptr);
    ASSERT_NE(box->physicsBody, nullptr);
    // With the switch keyed off at 10, going to 12 is one plain move: the frames from 6 to 11 are
    // not replayed.
    EXPECT_EQ(MovesFor(12), (std::vector<int32_t> {12}));
    EXPECT_EQ(group->fPhysicsWorld, nullptr);
    EXPECT_EQ(group->fPhysicsListener, nullptr);
    EXPECT_EQ(box->physicsBody, nullptr) << "no reference into the freed world";

    // Builds a new world, so that the baked case below also has something to destroy and a body
    // pointer to clear.
    group->SetCurFrame(0);
    group->SetCurFrame(5);
    ASSERT_NE(group->fPhysicsWorld, nullptr);
    box->fPhysicsNudge.SetValue(6, QV_Vector2(1.0f, 0.0f));
    group->UseBakedPhysics(true);
    EXPECT_EQ(MovesFor(6), (std::vector<int32_t> {6}));
    EXPECT_EQ(group->fPhysicsWorld, nullptr);
    EXPECT_EQ(box->physicsBody, nullptr);
}

TEST_F(GroupPhysicsTest, OnlyChildrenVisibleForEditingAreMovedAndOnlyAfterTheWorldStepped)
{
    auto* hidden = new FrameProbe;
    hidden->visible = false;
    group->AddLayer(hidden);
    MeshLayer* box = FilledRectangle(0.0f, 2.0f, 1.0f, 1.0f);
    group->AddLayer(box);

    // A probe that looks at the box's body whenever it is moved.
    struct Watcher : FrameProbe {
        // Notes the box's height at each move that finds a body. The move to frame 0 at the start
        // finds none, so the four entries expected later are the frames 0 to 3 of the run.
        void SetCurFrame(int32_t frame) override
        {
            FrameProbe::SetCurFrame(frame);
            if (fBox->physicsBody)
                fHeights.push_back(fBox->physicsBody->GetPosition().y);
        }
        MeshLayer* fBox = nullptr;
        std::vector<float> fHeights;
    };
    auto* watcher = new Watcher;
    watcher->fBox = box;
    group->AddLayer(watcher);

    group->SetCurFrame(0);
    // Drops anything recorded at frame 0, so that only the simulated run is checked for moves of
    // the hidden child.
    hidden->fFrames.clear();
    group->SetCurFrame(3);
    EXPECT_TRUE(hidden->fFrames.empty());
    ASSERT_EQ(watcher->fHeights.size(), 4u);
    // The box spans 2 to 3 in height, so its centre starts at 2.5, which is 12.5 in physics units
    // at 5 to one. A first reading already below that shows the world stepped before the children
    // were moved.
    EXPECT_LT(watcher->fHeights[0], 12.5f) << "the world stepped before the first move";
    for (size_t i = 1; i < watcher->fHeights.size(); ++i)
        EXPECT_LT(watcher->fHeights[i], watcher->fHeights[i - 1]) << "one step of the world per frame";
}

TEST_F(GroupPhysicsTest, EnablePhysicsKeysOnlyChangesAndSwitchingOffAtTheFrameEndsTheWorld)
{
    group->fEnablePhysics.Clear(0);
    group->fEnablePhysics.SetValue(0, false);
    // Frame -1 asks whether any key turns physics on. The only key here is off, so the answer is
    // false.
    EXPECT_FALSE(group->IsPhysicsEnabled(-1));
    group->EnablePhysics(0, true);
    EXPECT_FALSE(group->MultiplePhysicsKeys());
    // A key is added only where the value changes: on at 5 after on at 0 adds nothing, while off
    // at 20 adds a second key.
    group->EnablePhysics(5, true);
    EXPECT_EQ(group->fEnablePhysics.CountKeys(), 1) << "the key before already says on";
    EXPECT_FALSE(group->MultiplePhysicsKeys());
    group->EnablePhysics(20, false);
    EXPECT_TRUE(group->MultiplePhysicsKeys());
    EXPECT_EQ(group->MostRecentPhysicsKeyframe(25), 20);
    EXPECT_EQ(group->MostRecentPhysicsKeyframe(19), 0);

    MeshLayer* box = FilledRectangle(0.0f, 0.0f, 1.0f, 1.0f);
    group->AddLayer(box);
    group->SetCurFrame(0);
    group->SetCurFrame(3);
    ASSERT_NE(box->physicsBody, nullptr);
    // The group stands at frame 3, so a key at 10 doesn't touch the running world. Switching off
    // at 3 itself ends it at once, with no further SetCurFrame, and clears the box's pointer into
    // it.
    group->EnablePhysics(10, false);
    EXPECT_NE(group->fPhysicsWorld, nullptr) << "still on at the current frame";
    EXPECT_NE(box->physicsBody, nullptr);
    group->EnablePhysics(3, false);
    EXPECT_EQ(group->fPhysicsWorld, nullptr);
    EXPECT_EQ(box->physicsBody, nullptr);

    // The switch is keyed at the frame plus the timing offset.
    GroupLayer other;
    // Frame 3 with an offset of 4 is stored as key 7. Asking about frame 3 looks at 7 and finds it
    // on, and frame 2 looks at 6, before the key.
    other.SetTimingOffset(4);
    other.EnablePhysics(3, true);
    EXPECT_TRUE(other.fEnablePhysics.HasKey(7));
    EXPECT_TRUE(other.IsPhysicsEnabled(-1)) << "any key that turns physics on";
    EXPECT_TRUE(other.IsPhysicsEnabled(3));
    EXPECT_FALSE(other.IsPhysicsEnabled(2));
}

// The group holds, in this order, a bone layer, a plain group, a group with physics of its own and
// another bone layer. The order matters because the plain group raises the category for what comes
// after it.
TEST_F(GroupPhysicsTest, GroupsWithoutPhysicsGiveTheirChildrenANewCategoryAndGroupsWithPhysicsAreLeftAlone)
{
    BoneLayer* first = OneBoneLayer();
    group->AddLayer(first);
    auto* plain = new GroupLayer;
    group->AddLayer(plain);
    BoneLayer* inPlain = OneBoneLayer();
    plain->AddLayer(inPlain);
    auto* own = new GroupLayer;
    own->fEnablePhysics.SetValue(0, true);
    group->AddLayer(own);
    BoneLayer* inOwn = OneBoneLayer();
    own->AddLayer(inOwn);
    BoneLayer* last = OneBoneLayer();
    group->AddLayer(last);

    // Frame 0 is an ordinary move, so it is the step to frame 1 that starts the run and gives the
    // bones their bodies.
    group->SetCurFrame(0);
    group->SetCurFrame(1);
    // Each mask is the layer's own category plus the bit 1: 2 with 3, and 4 with 5. The categories
    // 2 and 4 have no bit in each other's masks, which keeps the first layer apart from the plain
    // group's children.
    EXPECT_EQ(BoxFilter(*first).categoryBits, 2);
    EXPECT_EQ(BoxFilter(*first).maskBits, 3);
    EXPECT_EQ(BoxFilter(*inPlain).categoryBits, 4);
    EXPECT_EQ(BoxFilter(*inPlain).maskBits, 5);
    EXPECT_EQ(BoxFilter(*last).categoryBits, 4) << "a plain group counts on for the children after it";
    // Every bone layer has its own group index, the first -1: 0 would let its bones collide.
    EXPECT_EQ(BoxFilter(*first).groupIndex, -1);
    EXPECT_EQ(BoxFilter(*inPlain).groupIndex, -2);
    EXPECT_EQ(BoxFilter(*last).groupIndex, -3);

    auto* ownBody = static_cast<PhysicsBody*>(inOwn->fSkeleton.GetBone(0)->fPhysicsBody);
    ASSERT_NE(ownBody, nullptr);
    EXPECT_EQ(ownBody->GetWorld(), own->fPhysicsWorld.get()) << "the group with physics runs its own world";
    // The sub-group numbers its bone layers for its own world and starts at -1 again. The same
    // index as the first layer's does no harm, since the two are in different worlds.
    EXPECT_EQ(BoxFilter(*inOwn).groupIndex, -1);

    // Forgetting keeps what belongs to the sub-group's own world.
    group->ResetPhysics();
    EXPECT_EQ(first->fSkeleton.GetBone(0)->fPhysicsBody, nullptr);
    EXPECT_EQ(inPlain->fSkeleton.GetBone(0)->fPhysicsBody, nullptr);
    EXPECT_EQ(inOwn->fSkeleton.GetBone(0)->fPhysicsBody, ownBody);
}

TEST(GroupPhysicsBodies, SiblingsCountFromTheSameValueAndHiddenGroupsBuildNothing)
{
    GroupLayer group;
    auto* a = new FrameProbe;
    auto* b = new FrameProbe;
    auto* inner = new GroupLayer;
    auto* c = new FrameProbe;
    group.AddLayer(a);
    group.AddLayer(b);
    group.AddLayer(inner);
    inner->AddLayer(c);
    // The counter starts at 1 and the outer group, having no physics, raises it to 2. Each probe
    // gets 2 in a variable of its own, so a's increment doesn't reach b. The inner group raises it
    // to 3 for c, and that raise does come back to the caller.
    PhysicsWorld world {PhysicsVec2 {0.0f, -10.0f}, true};
    int32_t counter = 1;
    int32_t boneGroup = 1;
    group.CreatePhysicsBodies(1, &world, counter, boneGroup);
    EXPECT_EQ(a->fCounter, 2) << "the group has no physics of its own";
    EXPECT_EQ(b->fCounter, 2) << "a's count stays with a";
    EXPECT_EQ(c->fCounter, 3);
    EXPECT_EQ(counter, 3);

    group.visible = false;
    // Set to a value the counter can't have, so that it stays -1 only if the hidden group leaves
    // its children alone.
    a->fCounter = -1;
    group.CreatePhysicsBodies(1, &world, counter, boneGroup);
    EXPECT_EQ(a->fCounter, -1);
    group.visible = true;
    // The counter already stands at 3 or more and would be raised again on the way down, so c
    // still holding 3 shows that it wasn't called.
    inner->visible = false;
    group.CreatePhysicsBodies(1, &world, counter, boneGroup);
    EXPECT_EQ(c->fCounter, 3) << "a hidden group below";
}

TEST_F(GroupPhysicsTest, AFallingBoxComesToRestOnAStaticFloor)
{
    group->SetPhysicsGravity(QV_Vector2(0.0f, -10.0f));
    // The floor reaches from -1.0 to -0.5 and the box starts with its lower edge at 1.0, so it has
    // a real fall ahead. The move to frame 120 simulates five seconds at 24 frames per second,
    // which leaves it time to settle.
    MeshLayer* floor = FilledRectangle(-3.0f, -1.0f, 6.0f, 0.5f);
    floor->physicsOptions.fStaticBody = true;
    group->AddLayer(floor);
    MeshLayer* box = FilledRectangle(-0.25f, 1.0f, 0.5f, 0.5f);
    group->AddLayer(box);
    group->SetCurFrame(0);
    group->SetCurFrame(120);
    ASSERT_NE(box->physicsBody, nullptr);
    EXPECT_TRUE(floor->physicsBody->IsStatic());
    // The floor's top at -0.5, the box's centre half its side above it, in physics units.
    EXPECT_NEAR(box->physicsBody->GetPosition().y / 5.0f, -0.25f, 0.05f);
    EXPECT_NEAR(box->physicsBody->GetLinearVelocity().y, 0.0f, 0.05f);

    // Returning to frame 0 makes the next move start a new run, and the changed option is taken
    // into account when the bodies are built for it.
    group->SetCurFrame(0);
    box->physicsOptions.fPhysicsEnabled = false;
    group->SetCurFrame(30);
    EXPECT_EQ(box->physicsBody, nullptr) << "a layer with its option off takes no part";
}

TEST_F(GroupPhysicsTest, APinnedLayerTurnsUnderItsMotor)
{
    // Gravity is switched off so that the motor alone moves the wheel.
    group->SetPhysicsGravity(QV_Vector2(0.0f, 0.0f));
    // The square is centred on the origin, where it is pinned, so turning leaves its position at 0
    // and any drift would mean the pin had failed.
    MeshLayer* wheel = FilledRectangle(-0.5f, -0.5f, 1.0f, 1.0f);
    wheel->physicsOptions.fPivotOnOrigin = true;
    wheel->physicsOptions.fEnableMotor = true;
    group->AddLayer(wheel);
    group->SetCurFrame(0);
    group->SetCurFrame(24);
    ASSERT_NE(wheel->physicsBody, nullptr);
    // About pi radians in one second, held at its pin.
    EXPECT_GT(wheel->physicsBody->GetAngle(), 2.5f);
    EXPECT_NEAR(wheel->physicsBody->GetPosition().x, 0.0f, 0.05f);
    EXPECT_NEAR(wheel->physicsBody->GetPosition().y, 0.0f, 0.05f);
}

TEST_F(GroupPhysicsTest, BrokenGravityOrRateRunsNoWorldOrTheDefaultRate)
{
    // Gravity that is not a number must not reach a world: no world is made, and the group goes
    // straight to frame 2 in one plain move.
    group->SetPhysicsGravity(QV_Vector2(NAN, 0.0f));
    group->SetCurFrame(0);
    EXPECT_EQ(MovesFor(2), (std::vector<int32_t> {2}));
    EXPECT_EQ(group->fPhysicsWorld, nullptr);

    group->SetPhysicsGravity(QV_Vector2(0.0f, -10.0f));
    // A rate of 0 gives no usable frame time, yet the run still goes through frames 0, 1 and 2
    // with a world.
    doc.SetFps(0.0f);
    group->SetCurFrame(0);
    EXPECT_EQ(MovesFor(2), (std::vector<int32_t> {0, 1, 2}));
    EXPECT_NE(group->fPhysicsWorld, nullptr);
}

TEST_F(GroupPhysicsTest, ALayerMovedToAnotherGroupForgetsTheOldWorldWhichMayThenGo)
{
    // This group is given the document but not added to it, so the test owns it and can delete it,
    // and its world with it, halfway through.
    auto* old = new GroupLayer;
    old->SetDocument(&doc);
    old->fEnablePhysics.SetValue(0, true);
    MeshLayer* box = FilledRectangle(0.0f, 0.0f, 1.0f, 1.0f);
    old->AddLayer(box);
    old->SetCurFrame(0);
    old->SetCurFrame(3);
    ASSERT_NE(box->physicsBody, nullptr);
    group->SetCurFrame(0);
    group->SetCurFrame(3);
    ASSERT_NE(group->fPhysicsWorld, nullptr);

    // Removing the box clears its body pointer while the old world still exists. Without that,
    // deleting the old group below would leave the box pointing into freed memory.
    old->RemoveLayer(box);
    EXPECT_EQ(box->physicsBody, nullptr) << "taken out of the group";
    group->AddLayer(box);
    EXPECT_EQ(box->physicsBody, nullptr) << "the new group's world has no body for it yet";
    delete old;
    group->SetCurFrame(4);
    // Reads the box's transform after the old world is gone, the point where a leftover body
    // pointer would be followed.
    QV_Matrix matrix;
    box->GetLayerTransform(4, matrix, &doc);

    // The world already running has no body for the newcomer. Going back to frame 0 and on again
    // starts a new run, and the box gets its body there.
    group->SetCurFrame(0);
    group->SetCurFrame(2);
    ASSERT_NE(box->physicsBody, nullptr);
    EXPECT_EQ(box->physicsBody->GetWorld(), group->fPhysicsWorld.get()) << "built again in the new world";
}

TEST_F(GroupPhysicsTest, ATakenOutSubGroupForgetsItsChildrenBodiesUnlessItRunsItsOwnWorld)
{
    // Both sub-groups hold the same kind of box; the only difference is whose world its body is
    // in, the outer group's or the sub-group's own.
    auto* plain = new GroupLayer;
    group->AddLayer(plain);
    MeshLayer* inPlain = FilledRectangle(0.0f, 0.0f, 1.0f, 1.0f);
    plain->AddLayer(inPlain);
    auto* own = new GroupLayer;
    own->fEnablePhysics.SetValue(0, true);
    group->AddLayer(own);
    MeshLayer* inOwn = FilledRectangle(0.0f, 0.0f, 1.0f, 1.0f);
    own->AddLayer(inOwn);
    group->SetCurFrame(0);
    group->SetCurFrame(2);
    ASSERT_NE(inPlain->physicsBody, nullptr);
    // Kept to compare after the removal: the pointer must be the very same body, not just some
    // body.
    Platform::PhysicsBody* ownBody = inOwn->physicsBody;
    ASSERT_NE(ownBody, nullptr);

    group->RemoveLayer(plain);
    group->RemoveLayer(own);
    EXPECT_EQ(inPlain->physicsBody, nullptr);
    EXPECT_EQ(inOwn->physicsBody, ownBody) << "its body lives in the sub-group's own world";
    // Once removed, the sub-groups no longer belong to the outer group, so the test deletes them
    // itself.
    delete plain;
    delete own;
}
