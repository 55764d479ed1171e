// Following a curve of another vector layer: placement, turning, and keeping the link valid.
#include "lib_kavo/layers/kavolayer.h"

#include <cmath>

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/support/address_reuse.h"

#include <gtest/gtest.h>

namespace {

// TransformPoint changes the vector it is given, so the point is built here as a local and
// returned. It starts in the plane z = 0, so a z in the result comes from the matrix.
QV_Vector3 Apply(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector3 point(x, y, 0.0f);
    matrix.TransformPoint(point);
    return point;
}

// A group at (0, 5) holding a path layer at (10, 0) with a closed unit square and an open line
// from (0, 0) to (4, 0), both of corner points, and a follower beside the path.
class FollowingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        group = new GroupLayer;
        doc.AddLayer(group);
        group->fTranslation.SetValue(0, QV_Vector3(0.0f, 5.0f, 0.0f));
        path = new MeshLayer;
        group->AddLayer(path);
        path->fTranslation.SetValue(0, QV_Vector3(10.0f, 0.0f, 0.0f));
        // The square is made before the line, which gives it curve index 0 and the line index 1.
        // Tests that write followCurveID = 1 or delete curve 1 rely on this order.
        square = test::MakeCurve(path->fMesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, K_Curve::PEAKED);
        line = test::MakeCurve(path->fMesh, {{0, 0}, {4, 0}}, false, K_Curve::PEAKED);
        follower = new MeshLayer;
        group->AddLayer(follower);
        // An origin away from zero makes the tests tell a layer placed by its origin from one
        // placed by its local zero point.
        follower->origin = QV_Vector2(0.25f, 0.5f);
    }

    // Where the follower's origin lands in its parent's space.
    QV_Vector3 OriginAt(KavoLayer* layer, int32_t frame = 0)
    {
        QV_Matrix matrix;
        layer->GetLayerTransform(frame, matrix, &doc);
        return Apply(matrix, layer->origin.x, layer->origin.y);
    }

    KavoDoc doc;
    GroupLayer* group;
    MeshLayer* path;
    MeshLayer* follower;
    K_Curve* square;
    K_Curve* line;
};

} // namespace

TEST_F(FollowingTest, AClosedCurveWrapsThePlaceAndAnOpenOneDoesNot)
{
    struct Case {
        bool closed;
        float along;
        QV_Vector2 expected;
    };
    const Case cases[] = {
        {true, 0.5f, {1, 1}},   {true, 1.25f, {1, 0}}, {true, -0.25f, {0, 1}}, {true, 2.0f, {0, 0}},
        {true, 1.0f, {0, 0}},   {true, -1.0f, {0, 0}}, {false, 0.5f, {2, 0}},  {false, 1.25f, {4, 0}},
        {false, -0.25f, {0, 0}},
    };
    for (const Case& c : cases) {
        follower->SetFollowingCurve(path, c.closed ? square : line, 0.0f, false);
        // The place is written straight into the channel because SetFollowingCurve itself clamps
        // it for an open curve. Passing 1.25 there would leave the clamp made while placing the
        // layer untested.
        follower->fFollowing.SetValue(0, c.along);
        QV_Vector3 origin = OriginAt(follower);
        EXPECT_NEAR(origin.x, 10.0f + c.expected.x, 1e-3f) << c.closed << " " << c.along;
        // No 5 is added for the group's own translation: the follower is the path's sibling, and
        // its transform is expressed in the group's space.
        EXPECT_NEAR(origin.y, c.expected.y, 1e-3f) << c.closed << " " << c.along;
    }

    // Without a document, or while the curve bends the layer instead, the layer stays.
    follower->fTranslation.SetValue(0, QV_Vector3(3.0f, 0.0f, 0.0f));
    QV_Matrix matrix;
    follower->GetLayerTransform(0, matrix, nullptr);
    EXPECT_NEAR(Apply(matrix, 0.25f, 0.5f).x, 3.25f, 1e-5f);
    follower->followBending = true;
    EXPECT_NEAR(OriginAt(follower).x, 3.25f, 1e-5f);
}

TEST_F(FollowingTest, ASiblingsOwnTransformPlacesTheCurveAndAnyOtherLayerItsFullTransform)
{
    follower->SetFollowingCurve(path, square, 0.25f, false);
    follower->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.0f, 2.0f));
    QV_Vector3 origin = OriginAt(follower);
    // The path's x of 10, plus 1 for a quarter of the way round the square, plus the own 0.5 makes
    // 11.5.
    EXPECT_NEAR(origin.x, 11.5f, 1e-3f) << "the curve's point in the group, plus the own translation";
    EXPECT_NEAR(origin.y, 0.0f, 1e-3f);
    EXPECT_NEAR(origin.z, 2.0f, 1e-5f);

    MeshLayer* outside = new MeshLayer;
    doc.AddLayer(outside);
    // This layer stands at the top of the document, outside the group. Immunity to the camera
    // leaves just the group's and the path's translations in the expected numbers: x = 10 + 1 and
    // y = 5 + 0.
    outside->cameraImmune = true;
    outside->SetFollowingCurve(path, square, 0.25f, false);
    origin = OriginAt(outside);
    EXPECT_NEAR(origin.x, 11.0f, 1e-3f) << "through the group as well";
    EXPECT_NEAR(origin.y, 5.0f, 1e-3f);
}

TEST_F(FollowingTest, TheStoredNumbersAreResolvedAndTheCurveIndexWrittenBack)
{
    // Only the numbers are set, as a loaded document would have them, while the pointers are still
    // empty. OriginAt has to come before the checks, because asking for the transform is what
    // resolves them.
    follower->followLayerID = doc.LayerAbsoluteID(path);
    follower->followCurveID = 1;
    follower->fFollowing.SetValue(0, 0.5f);
    QV_Vector3 origin = OriginAt(follower);
    EXPECT_EQ(follower->followLayer, path);
    EXPECT_EQ(follower->followCurve, line);
    EXPECT_EQ(follower->followCurveID, 1);
    // Halfway along the line of length 4 is x = 2, plus the path's 10.
    EXPECT_NEAR(origin.x, 12.0f, 1e-3f);
    EXPECT_EQ(follower->GetFollowingCurve(), line);
}

TEST_F(FollowingTest, RotatingToFollowTurnsWithTheMotionOrAlongTheCurve)
{
    // Moving from (0, 0) at frame 1 to (-1, 0) at frame 2: up turns to point along the motion.
    follower->origin = QV_Vector2(0.0f, 0.0f);
    follower->rotateToFollow = true;
    follower->fTranslation.SetValue(1, QV_Vector3(0.0f, 0.0f, 0.0f));
    follower->fTranslation.SetValue(2, QV_Vector3(-1.0f, 0.0f, 0.0f));
    QV_Matrix matrix;
    // Turning with the layer's own motion needs no document, unlike following a curve. The
    // translation at frame 1 is zero, so the transformed up point is the direction itself.
    follower->GetLayerTransform(1, matrix, nullptr);
    QV_Vector3 up = Apply(matrix, 0.0f, 1.0f);
    EXPECT_NEAR(up.x, -1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);

    // On the square's bottom edge the curve runs to +x, so up turns that way.
    MeshLayer* rider = new MeshLayer;
    group->AddLayer(rider);
    rider->rotateToFollow = true;
    // An eighth of the square's length of 4 is 0.5, the middle of the bottom edge, hence the base
    // at x = 10.5.
    rider->SetFollowingCurve(path, square, 0.125f, false);
    rider->GetLayerTransform(0, matrix, &doc);
    QV_Vector3 base = Apply(matrix, 0.0f, 0.0f);
    up = Apply(matrix, 0.0f, 1.0f);
    EXPECT_NEAR(base.x, 10.5f, 1e-3f);
    // Subtracting the base removes the placement and leaves the turn alone.
    EXPECT_NEAR(up.x - base.x, 1.0f, 1e-3f);
    EXPECT_NEAR(up.y - base.y, 0.0f, 1e-3f);
    // Halfway up the right edge it turns to +y: no turn at all.
    rider->fFollowing.SetValue(0, 0.375f);
    rider->GetLayerTransform(0, matrix, &doc);
    EXPECT_NEAR(Apply(matrix, 0.0f, 1.0f).y - Apply(matrix, 0.0f, 0.0f).y, 1.0f, 1e-3f);
}

TEST_F(FollowingTest, TheLinkIsDroppedWhenTheFollowedLayerLeavesOrIsTheLayerItself)
{
    follower->SetFollowingCurve(path, line, 0.5f, false);
    EXPECT_EQ(follower->GetFollowingLayer(), path);
    group->RemoveLayer(path);
    EXPECT_EQ(follower->GetFollowingLayer(), nullptr);
    EXPECT_EQ(follower->followCurve, nullptr);
    // RemoveLayer hands the layer back to the caller, so the test frees it, and does so after the
    // checks of the dropped link.
    delete path;

    // A layer named as its own followed layer loses the link and its following keys.
    follower->fFollowing.SetValue(10, 0.9f);
    follower->followLayerID = doc.LayerAbsoluteID(follower);
    follower->followCurveID = 0;
    EXPECT_EQ(follower->GetFollowingLayer(), nullptr);
    EXPECT_EQ(follower->followLayerID, -1);
    EXPECT_EQ(follower->followCurveID, -1);
    EXPECT_EQ(follower->fFollowing.CountKeys(), 1);
    EXPECT_EQ(follower->fFollowing.GetKeyWhen(0), 0);
}

TEST_F(FollowingTest, ANewLayerAtTheDeletedFollowedLayersAddressIsNotFollowed)
{
    follower->SetFollowingCurve(path, line, 0.5f, false);
    // Taken out without the depth sort, which would resolve the link while the address is free.
    group->RemoveLayer(path, false);
    MeshLayer* stranger = test::ReplaceInPlace(path);
    // The stranger gets two curves so that index 1 exists in it too. Were it taken for the old
    // path, the follower would land halfway along the second curve, at (0, 4), instead of keeping
    // its origin at (0.25, 0.5).
    test::MakeCurve(stranger->fMesh, {{0, 0}, {1, 0}}, false, K_Curve::PEAKED);
    test::MakeCurve(stranger->fMesh, {{0, 0}, {0, 8}}, false, K_Curve::PEAKED);
    group->AddLayer(stranger);

    // The text is written before GetFollowingLayer is asked, so Save must give -1 without that
    // call's help.
    const std::string block = test::WrittenText([this](QV_IoStream& stream) { follower->Save(stream); });
    EXPECT_TRUE(test::HasLine(block, "follow_layer -1")) << block;
    EXPECT_EQ(follower->GetFollowingLayer(), nullptr);
    EXPECT_EQ(follower->followCurve, nullptr);
    const QV_Vector3 origin = OriginAt(follower);
    EXPECT_NEAR(origin.x, 0.25f, 1e-5f);
    EXPECT_NEAR(origin.y, 0.5f, 1e-5f);
}

TEST_F(FollowingTest, ACurveNumberTheFollowedMeshLacksEndsTheFollowing)
{
    follower->SetFollowingCurve(path, line, 0.5f, false);
    follower->fFollowing.SetValue(7, 0.1f);
    // The square remains as curve 0, so the stored index 1 now points past the end. The next query
    // drops the layer, the curve and the keys together.
    path->fMesh.DeleteCurve(1);
    EXPECT_EQ(follower->GetFollowingLayer(), nullptr);
    EXPECT_EQ(follower->followCurve, nullptr);
    EXPECT_EQ(follower->followCurveID, -1);
    EXPECT_EQ(follower->fFollowing.CountKeys(), 1);

    // A followed layer of another kind holds no curve.
    GroupLayer* other = new GroupLayer;
    doc.AddLayer(other);
    follower->SetFollowingCurve(other, square, 0.5f, false);
    // Here the link to the layer stays although no curve can be found in it, unlike the missing
    // index above, which ends the link.
    EXPECT_EQ(follower->GetFollowingLayer(), other);
    EXPECT_EQ(follower->followCurve, nullptr);
    EXPECT_NEAR(OriginAt(follower).x, 0.25f, 1e-5f) << "nothing to follow";
}

TEST_F(FollowingTest, SettingTheCurveRefusesLoopsAndClampsOpenCurves)
{
    follower->SetFollowingCurve(follower, square, 0.5f, false);
    EXPECT_EQ(follower->followLayer, nullptr) << "not itself";
    // A link is accepted without a curve. It is enough to make the next call close a ring, which
    // must be refused.
    path->SetFollowingCurve(follower, nullptr, 0.5f, false);
    ASSERT_EQ(path->followLayer, follower);
    follower->SetFollowingCurve(path, square, 0.5f, false);
    EXPECT_EQ(follower->followLayer, nullptr) << "not a layer that follows this one";
    // The path moves with the group, so a group following it would depend on its own place.
    group->SetFollowingCurve(path, square, 0.5f, false);
    EXPECT_EQ(group->followLayer, nullptr) << "not a layer inside this group";

    // The path's link is cleared first, or the follower would still be refused below.
    path->SetFollowingCurve(nullptr, nullptr, 0.0f, false);
    struct Case {
        K_Curve* curve;
        float percent;
        float stored;
    };
    // The line's places are clamped to 0..1 when stored; the square's are kept as given, as a
    // closed curve wraps them when the layer is placed.
    const Case cases[] = {{line, 1.5f, 1.0f}, {square, 1.5f, 1.5f}, {line, -0.5f, 0.0f}, {square, -0.5f, -0.5f}};
    for (const Case& c : cases) {
        // The cases alternate between line and square, because setting the same curve again keeps
        // the old key and would not store the new place.
        follower->SetFollowingCurve(path, c.curve, c.percent, true);
        EXPECT_EQ(follower->fFollowing.GetValue(0), c.stored) << c.percent;
        EXPECT_EQ(follower->followLayerID, -1);
        EXPECT_EQ(follower->followCurveID, c.curve == line ? 1 : 0);
        EXPECT_TRUE(follower->followBending);
    }
    follower->SetFollowingCurve(nullptr, nullptr, 0.0f, false);
    EXPECT_EQ(follower->followLayer, nullptr);
    EXPECT_EQ(follower->followCurve, nullptr);
    EXPECT_EQ(follower->followCurveID, -1);
}

TEST_F(FollowingTest, ANewCurveKeysThePlaceAtThePresentFrameOnly)
{
    follower->SetCurFrame(5);
    follower->fFollowing.SetValue(9, 0.8f);
    follower->SetFollowingCurve(path, square, 0.3f, false);
    // The key at 9 and the one at frame 0 are both gone; what remains is a single key at the
    // present frame, 5.
    EXPECT_EQ(follower->fFollowing.CountKeys(), 1);
    EXPECT_TRUE(follower->fFollowing.HasKey(5));
    EXPECT_FLOAT_EQ(follower->fFollowing.Value(), 0.3f);

    // The same curve again keeps the keys; only the bending flag changes.
    follower->SetFollowingCurve(path, square, 0.7f, true);
    EXPECT_FLOAT_EQ(follower->fFollowing.GetValue(5), 0.3f);
    EXPECT_TRUE(follower->followBending);
    follower->SetFollowingCurve(path, line, 0.7f, false);
    EXPECT_FLOAT_EQ(follower->fFollowing.GetValue(5), 0.7f);
}

TEST_F(FollowingTest, LayersFollowingInARingArePlacedWithoutEndlessRecursion)
{
    // Each follows the other's curve; the file format can say so even though setting it cannot.
    MeshLayer* other = new MeshLayer;
    group->AddLayer(other);
    test::MakeCurve(follower->fMesh, {{0, 0}, {1, 0}}, false, K_Curve::PEAKED);
    test::MakeCurve(other->fMesh, {{0, 0}, {0, 1}}, false, K_Curve::PEAKED);
    // The fields are written directly since SetFollowingCurve refuses a ring. The serial goes with
    // the pointer, as an address alone does not identify the followed layer.
    follower->followLayer = other;
    follower->followLayerSerial = other->Serial();
    follower->followCurveID = 0;
    other->followLayer = follower;
    other->followLayerSerial = follower->Serial();
    other->followCurveID = 0;
    follower->fFollowing.SetValue(0, 1.0f);
    other->fFollowing.SetValue(0, 1.0f);
    QV_Vector3 origin = OriginAt(follower);
    EXPECT_NEAR(origin.x, 0.0f, 1e-3f) << "on the end of the other's curve, the other unmoved";
    // The other's curve runs from (0, 0) to (0, 1) and the place is 1.0, so the origin lands on
    // (0, 1). Had the other been moved along the follower's curve in turn, the point would lie
    // elsewhere.
    EXPECT_NEAR(origin.y, 1.0f, 1e-3f);
}
