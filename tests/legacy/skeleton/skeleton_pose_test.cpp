// The older skeleton at a frame: points bound to a bone or to the whole skeleton follow it, driven
// bones follow their drivers within their limits, and a locked bone pulls its parent's chain.
#include "legacy/layers/bonelayer.h"

#include "legacy/layers/meshlayer.h"
#include "tests/legacy/layers/group_fixtures.h"
#include "tests/legacy/skeleton/skeleton_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using LegacyBoneLayer = kavo_v4::BoneLayer;

constexpr float kQuarterTurn = 1.5707964f;

// A root at the origin, of length 1, turning linearly from 0 at frame 0 to a quarter turn at 10.
test::LegacyBoneText TurningRoot()
{
    test::LegacyBoneText root;
    root.name = "root";
    root.angle = "2 0  0 0 0  10 0 1.5707964";
    return root;
}

// A drawing whose first point, at (0.5, 0), is bound to the bone; the second, at (1, 0), to none.
std::string BoundDrawing(int32_t bone)
{
    return "layer 1\nname \"drawing\"\ncMesh\nnum_points 2\n"
           "1 0  0 1 0.5 0  -1  " + std::to_string(bone) + "  1 0 0\n"
           "1 0  0 1 1 0  -1  -1  1 0 1\n"
           "num_curves 1\n2 false  0 1 0 0 1 0.5  1 1 0 0 1 0.5\nend_cMesh\nend_layer\n";
}

const kavo_v4::MeshLayer& Drawing(const LegacyBoneLayer& layer)
{
    return static_cast<const kavo_v4::MeshLayer&>(*layer.fLayers[0]);
}

QV_Vector2 PointAt(const LegacyBoneLayer& layer, int32_t index)
{
    return Drawing(layer).fMesh.fPoints[static_cast<size_t>(index)]->fPos;
}

} // namespace

TEST(LegacySkeletonPose, MovesPointsBoundToABoneOrToTheWholeSkeleton)
{
    for (int32_t bone : {0, -2}) {
        SCOPED_TRACE(bone);
        LegacyBoneLayer layer;
        ASSERT_TRUE(test::LoadLayer(layer, test::SkeletonBlock({TurningRoot()}) + BoundDrawing(bone)));
        layer.SetCurFrame(10);
        EXPECT_NEAR(PointAt(layer, 0).x, 0.0f, 1e-5);
        EXPECT_NEAR(PointAt(layer, 0).y, 0.5f, 1e-5);
        EXPECT_FLOAT_EQ(PointAt(layer, 1).x, 1.0f);
        EXPECT_FLOAT_EQ(PointAt(layer, 1).y, 0.0f);
        layer.SetCurFrame(5);
        EXPECT_NEAR(PointAt(layer, 0).x, 0.5f * std::cos(kQuarterTurn / 2), 1e-5);
        EXPECT_NEAR(PointAt(layer, 0).y, 0.5f * std::sin(kQuarterTurn / 2), 1e-5);
        // At frame 0 points stand where their channels put them.
        layer.SetCurFrame(0);
        EXPECT_FLOAT_EQ(PointAt(layer, 0).x, 0.5f);
        EXPECT_FLOAT_EQ(PointAt(layer, 0).y, 0.0f);
    }

    // A bone index that names no bone leaves the point on its channel; so does a drawing that is
    // not under a bone layer.
    LegacyBoneLayer missing;
    ASSERT_TRUE(test::LoadLayer(missing, test::SkeletonBlock({TurningRoot()}) + BoundDrawing(4)));
    missing.SetCurFrame(10);
    EXPECT_FLOAT_EQ(PointAt(missing, 0).x, 0.5f);
    kavo_v4::GroupLayer group;
    ASSERT_TRUE(test::LoadLayer(group, BoundDrawing(0)));
    group.SetCurFrame(10);
    EXPECT_FLOAT_EQ(static_cast<const kavo_v4::MeshLayer&>(*group.fLayers[0]).fMesh.fPoints[0]->fPos.x, 0.5f);
}

TEST(LegacySkeletonPose, MovesBoundPointsInTheBoneLayersSpace)
{
    // The drawing stands one to the right inside the bone layer: its point at (0.5, 0) lies at
    // (1.5, 0) there, and the root's quarter turn carries it to (0, 1.5), which is (-1, 1.5) in
    // the drawing.
    LegacyBoneLayer layer;
    ASSERT_TRUE(test::LoadLayer(
        layer, test::SkeletonBlock({TurningRoot()}) +
                   "layer 1\ntranslation 1 0  0 1 1 0\ncMesh\nnum_points 2\n1 0  0 1 0.5 0  -1  0  1 0 0\n"
                   "1 0  0 1 1 0  -1  -1  1 0 1\nnum_curves 1\n2 false  0 1 0 0 1 0.5  1 1 0 0 1 0.5\n"
                   "end_cMesh\nend_layer\n"));
    layer.SetCurFrame(10);
    EXPECT_NEAR(PointAt(layer, 0).x, -1.0f, 1e-5);
    EXPECT_NEAR(PointAt(layer, 0).y, 1.5f, 1e-5);
}

TEST(LegacySkeletonPose, DrivenBonesFollowTheirDriverWithinTheirLimits)
{
    struct Case {
        const char* limits;
        float expected;
    };
    const Case cases[] = {
        {"false -0.2 0.5", 0.3f + 0.5f * kQuarterTurn},
        {"true -0.2 0.5", 0.3f + 0.5f},
        {"true -2 2", 0.3f + 0.5f * kQuarterTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limits);
        test::LegacyBoneText driven;
        driven.name = "driven";
        driven.angle = "1 0  0 1 0.3";
        driven.angleControl = "0 0.5";
        driven.limits = c.limits;
        LegacyBoneLayer layer;
        ASSERT_TRUE(test::LoadLayer(layer, test::SkeletonBlock({TurningRoot(), driven})));
        layer.SetCurFrame(10);
        EXPECT_NEAR(layer.fSkeleton.GetBone(1)->fAngle, c.expected, 1e-5);
    }

    test::LegacyBoneText follower;
    follower.posControl = "0 0.5 2";
    follower.scaleControl = "0 0.5";
    follower.position = "1 0  0 1 1 1";
    test::LegacyBoneText mover = TurningRoot();
    mover.position = "2 0  0 0 0 0  10 0 2 1";
    mover.scale = "2 0  0 0 1  10 0 3";
    LegacyBoneLayer layer;
    ASSERT_TRUE(test::LoadLayer(layer, test::SkeletonBlock({mover, follower})));
    layer.SetCurFrame(10);
    const kavo_v4::K_Bone& moved = *layer.fSkeleton.GetBone(1);
    EXPECT_FLOAT_EQ(moved.fPos.x, 1.0f + 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(moved.fPos.y, 1.0f + 2.0f * 1.0f);
    EXPECT_FLOAT_EQ(moved.fScale, 1.0f + 0.5f * 2.0f);
}

TEST(LegacySkeletonPose, ChildrenFollowTheParentsPoseAndScaleAlongIt)
{
    // The child sits at the end of a root of length 1 that turns a quarter and doubles its length.
    test::LegacyBoneText root = TurningRoot();
    root.scale = "2 0  0 0 1  10 0 2";
    test::LegacyBoneText child;
    child.parent = 0;
    child.position = "1 0  0 1 1 0";
    LegacyBoneLayer layer;
    ASSERT_TRUE(test::LoadLayer(layer, test::SkeletonBlock({root, child})));
    layer.SetCurFrame(10);
    const kavo_v4::K_Bone& bone = *layer.fSkeleton.GetBone(1);
    const QV_Vector2 base = bone.PosedPoint(0.0f);
    EXPECT_NEAR(base.x, 0.0f, 1e-5);
    EXPECT_NEAR(base.y, 2.0f, 1e-5);
    // At rest the child starts at (1, 0) and ends at (2, 0).
    EXPECT_NEAR(bone.fRestStart.x, 1.0f, 1e-5);
    EXPECT_NEAR(bone.fRestEnd.x, 2.0f, 1e-5);
    QV_Vector2 rest(1.5f, 0.0f);
    bone.fDeformMatrix.Transform(rest);
    EXPECT_NEAR(rest.x, 0.0f, 1e-5);
    EXPECT_NEAR(rest.y, 2.5f, 1e-5);
}

TEST(LegacySkeletonPose, ALockedBonePullsItsParentsTipOntoTheTarget)
{
    struct Case {
        const char* what;
        const char* lock;
        bool keyedAt10;
    };
    const Case cases[] = {
        {"locked at 10", "2 0  0 1 false  10 3 true", true},
        {"false at 9, true at 10", "3 0  0 1 false  9 3 false  10 3 true", true},
        {"locked since 5", "2 0  0 1 false  5 3 true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LegacyBoneText root;
        root.name = "upper";
        test::LegacyBoneText locked;
        locked.name = "lower";
        locked.parent = 0;
        locked.position = "1 0  0 1 1 0";
        locked.lock = c.lock;
        locked.target = "1 0  0 1 0 1";
        locked.lockAngle = "3 0  0 1 0  10 1 0.5  20 1 1";
        LegacyBoneLayer layer;
        ASSERT_TRUE(test::LoadLayer(layer, test::SkeletonBlock({root, locked})));
        layer.SetCurFrame(10);
        const QV_Vector2 tip = layer.fSkeleton.GetBone(0)->PosedPoint(1.0f);
        EXPECT_NEAR(tip.x, 0.0f, 1e-4);
        EXPECT_NEAR(tip.y, 1.0f, 1e-4);
        const kavo_v4::K_Bone& upper = *layer.fSkeleton.GetBone(0);
        const kavo_v4::K_Bone& lower = *layer.fSkeleton.GetBone(1);
        EXPECT_EQ(upper.fAnimAngle.CountKeys() == 2 && upper.fAnimAngle.KeyFrame(1) == 10, c.keyedAt10);
        EXPECT_EQ(lower.fAnimAngle.CountKeys() == 2 && lower.fAnimAngle.KeyFrame(1) == 10, c.keyedAt10);
        // The target and angle keys hold from key to key.
        EXPECT_EQ(lower.fIKAngle.KeyCode(2), 3);
        EXPECT_EQ(lower.fIKTarget.KeyCode(0), 3);
        // The locked bone keeps the direction its lock angle gives, 0.5 at frame 10.
        const QV_Vector2 from = lower.PosedPoint(0.0f);
        const QV_Vector2 to = lower.PosedPoint(lower.fLength);
        EXPECT_NEAR(std::atan2(to.y - from.y, to.x - from.x), 0.5f, 1e-4);
    }
}

TEST(LegacySkeletonPose, ChainAnglesAreKeyedWhereALockEnds)
{
    test::LegacyBoneText root;
    test::LegacyBoneText locked;
    locked.parent = 0;
    locked.position = "1 0  0 1 1 0";
    locked.lock = "3 0  0 1 false  5 3 true  11 3 false";
    locked.target = "1 0  0 1 0 1";
    LegacyBoneLayer layer;
    ASSERT_TRUE(test::LoadLayer(layer, test::SkeletonBlock({root, locked})));
    layer.SetCurFrame(10);
    const kavo_v4::K_Bone& upper = *layer.fSkeleton.GetBone(0);
    ASSERT_EQ(upper.fAnimAngle.CountKeys(), 2);
    EXPECT_EQ(upper.fAnimAngle.KeyFrame(1), 10);
    EXPECT_NEAR(upper.fAnimAngle.KeyValue(1), kQuarterTurn, 1e-4);
}
