// A layer's matrix from its own channels and the camera, and the flatness test.
#include "lib_kavo/layers/kavolayer.h"

#include <cmath>

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsdefs.h"
#include "platform/physics/physicsworld.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

#include <gtest/gtest.h>

namespace {

// TransformPoint overwrites its argument, so the result is a local copy. Depth defaults to 0
// because a layer's own content lies in the plane z = 0.
QV_Vector3 Apply(const QV_Matrix& matrix, float x, float y, float z = 0.0f)
{
    QV_Vector3 point(x, y, z);
    matrix.TransformPoint(point);
    return point;
}

// With the divide by w, for matrices that project.
QV_Vector2 Project(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector2 point(x, y);
    matrix.Transform(point);
    return point;
}

// Within the tolerance relative to the element's size (at least 1).
void ExpectSameMatrix(const QV_Matrix& actual, const QV_Matrix& expected, const char* what, float tolerance = 1e-5f)
{
    // Large elements get a proportional margin: with an expected 50 the default allows 0.0005,
    // while elements below 1 get 0.00001. A tolerance of 0 demands exact equality.
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * std::fmax(1.0f, std::fabs(expected[i])))
            << what << ", element " << i;
}

// A quarter turn in radians; about z it takes (1, 0) to (0, 1).
constexpr float kQuarter = 1.5707963f;

} // namespace

TEST(KavoLayerTransformTest, TheOwnChannelsTurnAndScaleAboutTheOrigin)
{
    MeshLayer layer;
    QV_Matrix matrix;
    // Without a document there is no camera, so the matrix consists of the layer's own channels.
    // Elements 0, 5, 10 and 15 are the diagonal.
    layer.GetLayerTransform(0, matrix, nullptr);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << "identity, element " << i;

    layer.origin = QV_Vector2(1.0f, 0.0f);
    layer.fRotationZ.SetValue(0, 1.5707963f);
    layer.GetLayerTransform(0, matrix, nullptr);
    QV_Vector3 pivot = Apply(matrix, 1.0f, 0.0f);
    EXPECT_NEAR(pivot.x, 1.0f, 1e-6f);
    EXPECT_NEAR(pivot.y, 0.0f, 1e-6f);
    // The point lies 1 to the right of the origin (1, 0), so the quarter turn puts it 1 above, at
    // (1, 1). A turn about (0, 0) would give (0, 2).
    QV_Vector3 turned = Apply(matrix, 2.0f, 0.0f);
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    // The rotation is set back on the same key, so that only flip, scale and shift act below.
    layer.fRotationZ.SetValue(0, 0.0f);
    layer.fScale.SetValue(0, QV_Vector3(2.0f, 3.0f, 1.0f));
    layer.fTranslation.SetValue(0, QV_Vector3(0.5f, 0.0f, 0.0f));
    layer.fFlipH.SetValue(0, true);
    layer.GetLayerTransform(0, matrix, nullptr);
    // Relative to the origin (1, 0) the point is (1, 1). The flip makes it (-1, 1), the scale (-2,
    // 3), the origin added back (-1, 3), and the shift (-0.5, 3).
    QV_Vector3 scaled = Apply(matrix, 2.0f, 1.0f);
    EXPECT_NEAR(scaled.x, 1.0f - 2.0f + 0.5f, 1e-6f) << "flipped about the origin, doubled, moved";
    EXPECT_NEAR(scaled.y, 3.0f, 1e-6f);
}

// A flat camera has no perspective, so depth is imitated: the track is divided by 1 - z. At z =
// 0.5 a track of 1 moves the layer by -2, at z = 0 by -1, and the layer's own depth drops out of
// the matrix.
TEST(KavoLayerTransformTest, AFlatCameraMovesNearerLayersMoreAndSparesImmuneOnes)
{
    KavoDoc doc;
    doc.SetAllow3D(false);
    doc.fCameraTrack.SetValue(0, QV_Vector3(1.0f, 0.0f, 0.0f));
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    layer->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, 0.5f));
    QV_Matrix matrix;
    layer->GetLayerTransform(0, matrix, &doc);
    EXPECT_NEAR(Apply(matrix, 0.0f, 0.0f).x, -2.0f, 1e-6f) << "the track divided by 1 - 0.5";
    EXPECT_NEAR(Apply(matrix, 0.0f, 0.0f).z, 0.0f, 1e-6f) << "no depth on a flat camera";
    layer->cameraImmune = true;
    layer->GetLayerTransform(0, matrix, &doc);
    EXPECT_NEAR(Apply(matrix, 0.0f, 0.0f).x, 0.0f, 1e-6f);

    // A child takes the camera through its parent only.
    layer->cameraImmune = false;
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    MeshLayer* child = new MeshLayer;
    group->AddLayer(child);
    child->fTranslation.SetValue(0, QV_Vector3(3.0f, 0.0f, 0.0f));
    // Passing the document changes nothing here, because the child has a group above it. Were the
    // camera applied at each level, the full transform would contain it twice.
    child->GetLayerTransform(0, matrix, &doc);
    EXPECT_NEAR(Apply(matrix, 0.0f, 0.0f).x, 3.0f, 1e-6f);
    child->GetFullTransform(0, matrix, &doc);
    EXPECT_NEAR(Apply(matrix, 0.0f, 0.0f).x, 2.0f, 1e-6f) << "the group's camera: track over 1 - 0";
}

TEST(KavoLayerTransformTest, TheFullTransformChainsParentExtraMatrixAndOwn)
{
    GroupLayer group;
    MeshLayer* child = new MeshLayer;
    group.AddLayer(child);
    group.fTranslation.SetValue(0, QV_Vector3(1.0f, 0.0f, 0.0f));
    child->extraMatrix.Scale(2.0f, 2.0f, 1.0f);
    child->fTranslation.SetValue(0, QV_Vector3(0.0f, 1.0f, 0.0f));
    QV_Matrix matrix;
    // The order is parent, extra matrix, own channels, with the own channels acting first: (1, 0)
    // moves to (1, 1), doubles to (2, 2) and shifts to (3, 2). With the extra matrix innermost, y
    // would end at 1.
    child->GetFullTransform(0, matrix, nullptr);
    QV_Vector3 point = Apply(matrix, 1.0f, 0.0f);
    EXPECT_NEAR(point.x, 1.0f + 2.0f, 1e-6f);
    EXPECT_NEAR(point.y, 2.0f, 1e-6f);
}

TEST(KavoLayerTransformTest, ALayerIsFlatWithoutAnyTurnInDepthAnywhereAbove)
{
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    MeshLayer* layer = new MeshLayer;
    group->AddLayer(layer);
    EXPECT_TRUE(layer->IsFlat());

    // The change is a plain function pointer, which is possible because the lambdas capture
    // nothing; whatever they alter is passed in.
    struct Case {
        const char* what;
        void (*change)(KavoDoc&, GroupLayer&, MeshLayer&);
        bool flat;
    };
    // IsFlat takes no frame and answers for the whole timeline. A second key on the y turn, the
    // shear or the camera's pan therefore counts as depth even when its value is 0, while a lone
    // value as small as 1e-7 does not. Turns about z stay within the plane and never matter.
    const Case cases[] = {
        {"a turn about x", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fRotationX.SetValue(0, 0.1f); }, false},
        {"a tiny turn about y", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fRotationY.SetValue(0, 1e-7f); }, true},
        {"a second y key", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fRotationY.SetValue(9, 0.0f); }, false},
        {"a shear", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fShear.SetValue(0, QV_Vector3(0, 0, 0.5f)); }, false},
        {"a second shear key", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fShear.SetValue(3, QV_Vector3()); }, false},
        {"a camera panned later",
         [](KavoDoc& d, GroupLayer&, MeshLayer&) { d.fCameraPanTilt.SetValue(20, QV_Vector2(0, 0)); }, false},
        {"a turn about z", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fRotationZ.SetValue(4, 2.0f); }, true},
        {"a parent turned in depth", [](KavoDoc&, GroupLayer& g, MeshLayer&) { g.fRotationX.SetValue(0, 1.0f); }, false},
        {"a tilted camera", [](KavoDoc& d, GroupLayer&, MeshLayer&) { d.fCameraPanTilt.SetValue(0, QV_Vector2(0.2f, 0)); },
         false},
        {"a tilted camera without 3D",
         [](KavoDoc& d, GroupLayer&, MeshLayer&) {
             d.fCameraPanTilt.SetValue(0, QV_Vector2(0.2f, 0));
             d.SetAllow3D(false);
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case gets its own document, since the changes would otherwise add up and one turn
        // in depth would make the later cases fail to be flat.
        KavoDoc fresh;
        GroupLayer* parent = new GroupLayer;
        fresh.AddLayer(parent);
        MeshLayer* child = new MeshLayer;
        parent->AddLayer(child);
        c.change(fresh, *parent, *child);
        EXPECT_EQ(child->IsFlat(), c.flat) << c.what;
    }
}

TEST(KavoLayerTransformTest, TheFlatCameraScalesByZoomOverDepthThenRollsThenTracks)
{
    KavoDoc doc;
    doc.SetAllow3D(false);
    doc.fCameraTrack.SetValue(0, QV_Vector3(1.0f, 0.0f, 0.0f));
    doc.fCameraZoom.SetValue(0, 3.0f);
    doc.fCameraRoll.SetValue(0, kQuarter);
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    layer->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, 0.5f));
    QV_Matrix matrix;
    layer->GetLayerTransform(0, matrix, &doc);
    // d = 0.5: the track moves by -2, the roll turns that to (0, -2), the zoom (3 - 1) / 0.5 + 1 = 5.
    QV_Vector3 origin = Apply(matrix, 0.0f, 0.0f);
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, -10.0f, 1e-5f);
    // The point (1, 0) is tracked to (-1, 0), rolled to (0, -1) and scaled to (0, -5). That is 5
    // above the origin's -10, so the zoom acts on the track as well as on the layer.
    QV_Vector3 right = Apply(matrix, 1.0f, 0.0f);
    EXPECT_NEAR(right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(right.y, -5.0f, 1e-5f) << "a unit to the right, rolled up and scaled by 5";
}

// The expected matrix is the camera times the layer's own matrix, so a point passes through the
// layer first and the camera second. The cases include a very long and a very short zoom, as well
// as pan, tilt and roll together.
TEST(KavoLayerTransformTest, AThreeDimensionalCameraIsTheDocumentsCameraInFrontOfTheOwnMatrix)
{
    struct Case {
        float zoom;
        float roll;
        QV_Vector2 panTilt;
        QV_Vector3 track;
    };
    const Case cases[] = {
        {1.0f, 0.0f, QV_Vector2(0.0f, 0.0f), QV_Vector3(0.0f, 0.0f, 1.7321f)},
        {1.5f, 0.2f, QV_Vector2(0.1f, 0.3f), QV_Vector3(0.3f, -0.2f, 2.5f)},
        {1000.0f, -0.4f, QV_Vector2(-0.2f, 0.0f), QV_Vector3(0.0f, 1.0f, 3.0f)},
        {0.1f, 0.0f, QV_Vector2(0.0f, -0.5f), QV_Vector3(-1.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        KavoDoc doc;
        doc.fCameraZoom.SetValue(0, c.zoom);
        doc.fCameraRoll.SetValue(0, c.roll);
        doc.fCameraPanTilt.SetValue(0, c.panTilt);
        doc.fCameraTrack.SetValue(0, c.track);
        MeshLayer* layer = new MeshLayer;
        doc.AddLayer(layer);
        layer->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.0f, -1.0f));
        layer->fRotationY.SetValue(0, 0.3f);
        QV_Matrix expected;
        doc.GetCameraMatrix(0, expected);
        QV_Matrix own;
        // The own matrix is asked for without a document; with one it would already contain the
        // camera, and the product would apply it twice.
        layer->GetLayerTransform(0, own, nullptr);
        expected.Multiply(own);
        QV_Matrix matrix;
        layer->GetLayerTransform(0, matrix, &doc);
        ExpectSameMatrix(matrix, expected, "zoom and pan");
    }
}

// The separation takes effect only once an eye is chosen. Each eye is shifted and turned so that
// the world's origin stays in the middle; points behind it move to opposite sides for the two
// eyes, which gives the impression of depth.
TEST(KavoLayerTransformTest, StereoEyesTurnInwardOntoTheOriginFromEitherSide)
{
    KavoDoc doc;
    doc.SetStereoSeparation(0.4f);
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    QV_Matrix plain;
    layer->GetLayerTransform(0, plain, &doc);
    // The layer still has its default channels, whose matrix is the identity, so the camera matrix
    // alone is the expected result.
    QV_Matrix expected;
    doc.GetCameraMatrix(0, expected);
    ExpectSameMatrix(plain, expected, "no eye, no stereo");

    for (int32_t eye : {1, 2}) {
        doc.fStereoEye = eye;
        QV_Matrix matrix;
        layer->GetLayerTransform(0, matrix, &doc);
        QV_Vector3 origin(0.0f, 0.0f, 0.0f);
        // The homogeneous transform divides by w, which the perspective camera needs before x can
        // be compared.
        matrix.TransformHomo(origin);
        EXPECT_NEAR(origin.x, 0.0f, 1e-5f) << "eye " << eye << " converges on the origin";
        QV_Vector3 behind(0.0f, 0.0f, -1.0f);
        matrix.TransformHomo(behind);
        // A point behind the origin shows to the left for the first eye, to the right for the second.
        EXPECT_LT(eye == 1 ? behind.x : -behind.x, -0.01f) << "eye " << eye;
    }
}

TEST(KavoLayerTransformTest, AnOutsideViewReplacesTheCameraAndOnlyWith3D)
{
    KavoDoc doc;
    doc.fCameraTrack.SetValue(0, QV_Vector3(4.0f, 0.0f, 9.0f));
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    layer->fTranslation.SetValue(0, QV_Vector3(1.0f, 2.0f, 0.0f));
    doc.SetCurrentView(7);
    doc.SetOutsideView(true);
    // The view has to be active, or the comparison below would look at the ordinary camera.
    ASSERT_TRUE(doc.IsOutsideViewEnabled());
    QV_Matrix expected;
    doc.GetOutsideViewMatrix(expected);
    QV_Matrix own;
    layer->GetLayerTransform(0, own, nullptr);
    expected.Multiply(own);
    QV_Matrix matrix;
    layer->GetLayerTransform(0, matrix, &doc);
    ExpectSameMatrix(matrix, expected, "outside view");

    // Without 3D the flat camera stays, whatever the view's flag says.
    doc.fAllow3D = false;
    // The outside view is still switched on, and only the 3D flag is cleared. The flat camera
    // gives 1 - 4 = -3; the track's depth of 9 has no influence.
    layer->GetLayerTransform(0, matrix, &doc);
    EXPECT_NEAR(Apply(matrix, 0.0f, 0.0f).x, 1.0f - 4.0f, 1e-5f);
}

TEST(KavoLayerTransformTest, TheParentTransformChainsAncestorsOutermostFirstWithoutTheExtraMatrix)
{
    KavoDoc doc;
    doc.SetAllow3D(false);
    doc.fCameraTrack.SetValue(0, QV_Vector3(0.0f, 1.0f, 0.0f));
    GroupLayer* outer = new GroupLayer;
    doc.AddLayer(outer);
    GroupLayer* inner = new GroupLayer;
    outer->AddLayer(inner);
    MeshLayer* child = new MeshLayer;
    inner->AddLayer(child);
    outer->fRotationZ.SetValue(0, kQuarter);
    inner->fTranslation.SetValue(0, QV_Vector3(1.0f, 0.0f, 0.0f));
    child->extraMatrix.Scale(2.0f, 2.0f, 1.0f);
    child->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.5f, 0.0f));

    QV_Matrix matrix;
    // The nearest ancestor acts first: (0, 0) is shifted to (1, 0) by the inner group and then
    // turned to (0, 1) by the outer one. Turning first would leave it at (1, 0).
    child->GetParentTransform(0, matrix, nullptr);
    QV_Vector3 point = Apply(matrix, 0.0f, 0.0f);
    EXPECT_NEAR(point.x, 0.0f, 1e-5f) << "the inner shift, then the outer turn";
    EXPECT_NEAR(point.y, 1.0f, 1e-5f);
    point = Apply(matrix, 1.0f, 0.0f);
    EXPECT_NEAR(point.y, 2.0f, 1e-5f) << "no extra matrix";

    // The camera comes in once, through the outermost layer.
    child->GetParentTransform(0, matrix, &doc);
    EXPECT_NEAR(Apply(matrix, 0.0f, 0.0f).y, 0.0f, 1e-5f);
    // The child's shift of 0.5 is doubled to (0, 1), the inner group makes it (1, 1), the outer
    // turn (-1, 1), and the camera's track of 1 brings it down to (-1, 0).
    child->GetFullTransform(0, matrix, &doc);
    point = Apply(matrix, 0.0f, 0.0f);
    EXPECT_NEAR(point.x, -1.0f, 1e-5f) << "the child's shift doubled by the extra matrix, turned";
    EXPECT_NEAR(point.y, 0.0f, 1e-5f);

    GroupLayer lonely;
    lonely.fTranslation.SetValue(0, QV_Vector3(3.0f, 0.0f, 0.0f));
    // The matrix still holds the former result, so the call has to reset it and not merely
    // multiply onto it. The layer's own shift of 3 must not show, and element 12 is the shift
    // along x.
    lonely.GetParentTransform(0, matrix, nullptr);
    EXPECT_EQ(matrix[12], 0.0f) << "no ancestors: identity";
}

TEST(KavoLayerTransformTest, FlatLayersImitateDepthTurnsByAProjectionThatKeepsTheOrigin)
{
    KavoDoc doc;
    doc.SetAllow3D(false);
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    // An immune layer takes no camera, so whatever differs from this first matrix comes from the
    // imitated turn.
    layer->cameraImmune = true;
    QV_Matrix flat;
    layer->GetLayerTransform(0, flat, &doc);

    layer->fRotationY.SetValue(0, 0.0005f);
    QV_Matrix matrix;
    layer->GetLayerTransform(0, matrix, &doc);
    // With a tolerance of 0 the matrices must be equal element by element, so the small turn is
    // skipped entirely and not just weak.
    ExpectSameMatrix(matrix, flat, "a turn of 0.0005 is not imitated", 0.0f);

    // Turned about y, the far (right) side shrinks in height by 1 / (tan(a / 2) x / 2 + 1),
    // the near side grows, and the origin stays put.
    struct Case {
        // The turn is what the channel holds, imitated is the angle after limiting. They differ
        // only for 2.0, which is held at 1.5690511, just below a quarter turn.
        float turn;
        float imitated;
    };
    const Case cases[] = {{0.5f, 0.5f}, {1.5690511f, 1.5690511f}, {2.0f, 1.5690511f}, {-0.5f, -0.5f}};
    for (const Case& c : cases) {
        layer->fRotationY.SetValue(0, c.turn);
        layer->GetLayerTransform(0, matrix, &doc);
        // For a turn of 0.5, t = tan(0.25) = 0.2553. The right edge gets height 1 / 1.1277 =
        // 0.8868 and the left edge 1 / 0.8723 = 1.1464. A negative turn exchanges the two edges,
        // which the sign in side accounts for.
        float t = std::tan(std::fabs(c.imitated) / 2.0f);
        float side = c.turn > 0.0f ? 1.0f : -1.0f;
        QV_Vector2 origin = Project(matrix, 0.0f, 0.0f);
        EXPECT_NEAR(origin.x, 0.0f, 1e-5f) << c.turn;
        EXPECT_NEAR(origin.y, 0.0f, 1e-5f) << c.turn;
        QV_Vector2 right = Project(matrix, 1.0f, 1.0f);
        EXPECT_NEAR(right.y, 1.0f / (side * t / 2.0f + 1.0f), 1e-4f) << c.turn;
        QV_Vector2 left = Project(matrix, -1.0f, 1.0f);
        EXPECT_NEAR(left.y, 1.0f / (-side * t / 2.0f + 1.0f), 1e-4f) << c.turn;
        EXPECT_LT(side * right.x, side * 1.0f) << c.turn << ": the far side narrows";
        // The widening near side is demanded of gentle turns only; the two cases limited to
        // 1.5690511 are left out of it.
        if (std::fabs(c.imitated) < 1.0f) {
            EXPECT_LT(side * left.x, side * -1.0f) << c.turn << ": the near side widens";
        }
    }

    // About x the upper side comes nearer and widens.
    layer->fRotationY.SetValue(0, 0.0f);
    layer->fRotationX.SetValue(0, 0.5f);
    layer->GetLayerTransform(0, matrix, &doc);
    QV_Vector2 top = Project(matrix, 1.0f, 1.0f);
    // The y turn is 0 again, so x alone acts: the upper edge, at y = 1, widens to 1 / (1 - 0.1277)
    // = 1.1464.
    EXPECT_NEAR(top.x, 1.0f / (1.0f - std::tan(0.25f) / 2.0f), 1e-4f);
}

// The two projections are perspectives along x and along y about the origin; they commute, so
// the order (the y imitation multiplied first) shows in no point. What shows is that both act.
TEST(KavoLayerTransformTest, TurnsAboutBothAxesAreImitatedTogether)
{
    KavoDoc doc;
    doc.SetAllow3D(false);
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    layer->cameraImmune = true;
    // One layer yields three matrices in turn: y alone, x alone, then both. The y turn has to be
    // cleared before the second and set again before the third, or the comparison would mix them.
    QV_Matrix aboutY;
    layer->fRotationY.SetValue(0, 0.7f);
    layer->GetLayerTransform(0, aboutY, &doc);
    QV_Matrix aboutX;
    layer->fRotationY.SetValue(0, 0.0f);
    layer->fRotationX.SetValue(0, -0.4f);
    layer->GetLayerTransform(0, aboutX, &doc);
    QV_Matrix both;
    layer->fRotationY.SetValue(0, 0.7f);
    layer->GetLayerTransform(0, both, &doc);

    // The expected result is the product of the two single matrices, built on a copy because
    // aboutY itself is needed again below.
    QV_Matrix yThenX(aboutY);
    yThenX.Multiply(aboutX);
    for (const QV_Vector2& point : {QV_Vector2(0.6f, 0.8f), QV_Vector2(-1.0f, 0.3f), QV_Vector2(0.5f, -2.0f)}) {
        QV_Vector2 expected = Project(yThenX, point.x, point.y);
        QV_Vector2 onlyY = Project(aboutY, point.x, point.y);
        QV_Vector2 actual = Project(both, point.x, point.y);
        EXPECT_NEAR(actual.x, expected.x, 1e-5f);
        EXPECT_NEAR(actual.y, expected.y, 1e-5f);
        // If the second imitation replaced the first or were skipped, this difference would vanish
        // for a result showing the y turn alone.
        EXPECT_GT(std::fabs(actual.x - onlyY.x), 1e-3f) << "the x turn is not lost";
    }
}

// In the shadow pass the height above the layer's first place becomes depth, so the shadow lies on
// the ground while the layer moves on. The same frame is taken with and without the pass to show
// that only the flag changes the result.
TEST(KavoLayerTransformTest, TheShadowPassLaysTheLayerDownAboutItsFirstPlace)
{
    MeshLayer layer;
    layer.origin = QV_Vector2(0.1f, 0.0f);
    layer.fTranslation.SetValue(0, QV_Vector3(0.5f, 0.2f, 0.0f));
    layer.fTranslation.SetValue(3, QV_Vector3(0.8f, 0.2f, 0.3f));
    layer.fPerspectiveScale.SetValue(0, 0.5f);
    layer.fPerspectiveShear.SetValue(0, 0.3f);
    QV_Matrix matrix;
    layer.GetLayerTransform(3, matrix, nullptr);
    QV_Vector3 upright = Apply(matrix, 0.1f, 1.0f);
    EXPECT_NEAR(upright.x, 0.9f, 1e-5f) << "outside the pass the layer only moves";
    EXPECT_NEAR(upright.y, 1.2f, 1e-5f);

    // About (o + first translation, depth now) = (0.6, 0.2, 0.3): a point 1 above lies on the
    // ground 0.5 behind, pushed sideways by the shear.
    layer.inPerspectiveShadowPass = true;
    layer.GetLayerTransform(3, matrix, nullptr);
    // The upright point (0.9, 1.2) is 1 above the ground at 0.2. The scale of 0.5 lays it 0.5
    // behind, 0.3 - 0.5 = -0.2, and the shear moves it sideways by 0.3 * 0.5 = 0.15, giving x =
    // 1.05.
    QV_Vector3 laid = Apply(matrix, 0.1f, 1.0f);
    EXPECT_NEAR(laid.x, 1.05f, 1e-5f);
    EXPECT_NEAR(laid.y, 0.2f, 1e-5f);
    EXPECT_NEAR(laid.z, -0.2f, 1e-5f);
    // The two points differ by 1 in depth only and must land at the same depth; the lower one,
    // standing on the ground, keeps its place.
    QV_Vector3 raised = Apply(matrix, 0.1f, 0.0f, 1.0f);
    QV_Vector3 anchor = Apply(matrix, 0.1f, 0.0f, 0.0f);
    EXPECT_NEAR(anchor.x, 0.9f, 1e-5f);
    EXPECT_NEAR(anchor.z, 0.3f, 1e-5f);
    EXPECT_NEAR(raised.z, anchor.z, 1e-5f) << "depth is flattened away";
}

namespace {

// A bone layer with one bone at the origin along x whose current pose turns a quarter up,
// carrying a vector layer placed at (1, 0).
struct BoundLayer {
    // The bone is placed first and turned afterwards, so its rest pose points along x and only its
    // current pose points up. UpdateBoneMatrix has to follow the change of fAngle, or the skeleton
    // would still carry layers by the former angle.
    BoundLayer()
    {
        K_Bone* bone = test::PlaceBone(bones.fSkeleton, -1, QV_Vector2(0.0f, 0.0f), 0.0f, 2.0f);
        bone->fAngle = kQuarter;
        bones.fSkeleton.UpdateBoneMatrix(-1);
        layer = new MeshLayer;
        bones.AddLayer(layer);
        layer->fTranslation.SetValue(0, QV_Vector3(1.0f, 0.0f, 0.0f));
        layer->parentBone = 0;
    }

    // The result is where the layer's local (0, 0) lands. For the carried layer this is (1, 0) at
    // rest and (0, 1) with the bone turned.
    QV_Vector3 OriginAt(int32_t frame, KavoDoc* doc)
    {
        QV_Matrix matrix;
        layer->GetLayerTransform(frame, matrix, doc);
        return Apply(matrix, 0.0f, 0.0f);
    }

    BoneLayer bones;
    // The group takes the layer over through AddLayer; this pointer is only a shortcut to it.
    MeshLayer* layer;
};

} // namespace

// The bone turns the layer's place (1, 0) to (0, 1) from frame 1 on. Frame 0 shows the rest pose,
// except when the document's current tool is one of three bone tools, where the bend has to be
// visible while working on it.
TEST(KavoLayerTransformTest, ABoneCarriesItsLayerFromFrameOneOrAtZeroWithABoneTool)
{
    BoundLayer bound;
    QV_Vector3 carried = bound.OriginAt(1, nullptr);
    EXPECT_NEAR(carried.x, 0.0f, 1e-5f);
    EXPECT_NEAR(carried.y, 1.0f, 1e-5f);
    EXPECT_NEAR(bound.OriginAt(0, nullptr).x, 1.0f, 1e-5f) << "the rest pose shows no bone";

    struct Case {
        const char* tool;
        bool bent;
    };
    // The names are compared in full: "QV_ManipulateBone" without the final s does not count.
    const Case cases[] = {{"QV_ManipulateBones", true}, {"QV_OffsetBone", true}, {"QV_BoneStrength", true},
                          {"QV_TransformLayer", false}, {"", false}, {"QV_ManipulateBone", false}};
    for (const Case& c : cases) {
        KavoDoc doc;
        doc.fCurrentTool.Set(c.tool);
        // The document contributes only its tool. The layer has a group above it, so the
        // document's camera does not enter this matrix.
        EXPECT_NEAR(bound.OriginAt(0, &doc).y, c.bent ? 1.0f : 0.0f, 1e-5f) << c.tool;
        QV_Matrix bone;
        // The bone's part is also asked for alone, applied to the place where the layer sits; it
        // must follow the same rule for frame and tool as the whole matrix.
        bound.layer->GetParentBoneTransform(0, bone, &doc);
        EXPECT_NEAR(Apply(bone, 1.0f, 0.0f).y, c.bent ? 1.0f : 0.0f, 1e-5f) << c.tool;
    }

    // Without a bone of that number, or outside a bone layer, nothing is added.
    bound.layer->parentBone = 3;
    EXPECT_NEAR(bound.OriginAt(1, nullptr).x, 1.0f, 1e-5f);
    bound.layer->parentBone = -1;
    EXPECT_NEAR(bound.OriginAt(1, nullptr).x, 1.0f, 1e-5f);
    GroupLayer plain;
    MeshLayer* grouped = new MeshLayer;
    plain.AddLayer(grouped);
    grouped->parentBone = 0;
    QV_Matrix matrix;
    grouped->GetParentBoneTransform(1, matrix, nullptr);
    // No shift along x and a factor of 1 stand for the identity, written over the matrix passed
    // in.
    EXPECT_EQ(matrix[12], 0.0f);
    EXPECT_EQ(matrix[0], 1.0f);
}

TEST(KavoLayerTransformTest, AFlexiblyBoundLayerBendsAtItsPlaceAndABodyIgnoresItsBone)
{
    BoundLayer bound;
    // The binding -2 makes the skeleton as a whole move the layer. The place it is asked about is
    // the origin plus the translation: (0.25 + 1, 0.5) = (1.25, 0.5).
    bound.layer->parentBone = -2;
    bound.layer->origin = QV_Vector2(0.25f, 0.5f);
    QV_Vector2 moved;
    bound.bones.fSkeleton.FlexiTransform(moved, 1.25f, 0.5f);
    // Without a clear movement the test below would pass even if the skeleton were ignored.
    ASSERT_GT(std::fabs(moved.x - 1.25f), 0.1f) << "the bone moves that place";
    QV_Matrix matrix;
    bound.layer->GetLayerTransform(1, matrix, nullptr);
    QV_Vector3 origin = Apply(matrix, 0.25f, 0.5f);
    EXPECT_NEAR(origin.x, moved.x, 1e-4f) << "the origin goes where the skeleton moves o + T";
    EXPECT_NEAR(origin.y, moved.y, 1e-4f);

    // A layer with a body is moved by its body, not by its bone.
    Platform::PhysicsWorld world(Platform::PhysicsVec2{0.0f, 0.0f}, true);
    bound.layer->parentBone = 0;
    // Any body will do, even one without shapes: its presence alone switches the bone's
    // contribution off.
    bound.layer->physicsBody = world.CreateBody(Platform::PhysicsBodyDef());
    bound.layer->GetParentBoneTransform(1, matrix, nullptr);
    EXPECT_EQ(matrix[12], 0.0f);
    EXPECT_EQ(matrix[0], 1.0f);
    // Outside a group that runs physics the transform forgets the body, and the bone counts again.
    EXPECT_NEAR(bound.OriginAt(1, nullptr).y, 1.0f, 1e-5f);
    // This follows from the transform call just above. The bone group has no physics running, so
    // the call clears the pointer before it takes the bone into account; the order of these two
    // checks therefore matters.
    EXPECT_EQ(bound.layer->physicsBody, nullptr);
}

namespace {

// A group running physics from frame 4 on, with a vector layer whose dynamic body was made at
// (1, 0) in layer units through a physics matrix that doubles.
class TransformPhysicsTest : public ::testing::Test {
protected:
    // The keys at frame 3 are the last motion before physics starts at 4, and the ones at 8 are
    // far off on purpose: if keyed motion still ran under physics, x would be wrong by several
    // units. The body starts at the spawn position, from which its movement is measured.
    void SetUp() override
    {
        group.fEnablePhysics.SetValue(4, true);
        layer = new MeshLayer;
        group.AddLayer(layer);
        layer->fTranslation.SetValue(3, QV_Vector3(0.5f, 0.0f, 0.25f));
        layer->fTranslation.SetValue(8, QV_Vector3(7.0f, 0.0f, 0.0f));
        layer->fRotationZ.SetValue(3, 0.0f);
        layer->fRotationZ.SetValue(8, 1.0f);
        layer->physicsMatrix.Scale(2.0f, 2.0f, 1.0f);
        // Ten world units make one layer unit here, so 10 stands for the place (1, 0). It has to
        // match the body's starting position below.
        layer->physicsSpawnPos = QV_Vector2(10.0f, 0.0f);
        Platform::PhysicsBodyDef def;
        def.position = {10.0f, 0.0f};
        body = world.CreateBody(def);
        Platform::PhysicsPolygonDef box;
        box.SetAsBox(0.5f, 0.5f);
        // Density and the mass computed from the shapes make the body dynamic; without mass it
        // would be static and would not fall.
        box.density = 1.0f;
        body->CreateShape(box);
        body->SetMassFromShapes();
        layer->physicsBody = body;
    }

    QV_Vector3 Place(int32_t frame, float x, float y)
    {
        QV_Matrix matrix;
        layer->GetLayerTransform(frame, matrix, nullptr);
        return Apply(matrix, x, y);
    }

public:
    // These members are public because the change functions in a table below reach them through a
    // reference to the base fixture, which protected access would not allow. The world is declared
    // first so that it is destroyed last, after the group whose layer points at the body.
    Platform::PhysicsWorld world{Platform::PhysicsVec2{0.0f, -10.0f}, false};
    GroupLayer group;
    MeshLayer* layer;
    Platform::PhysicsBody* body;
};

} // namespace

TEST_F(TransformPhysicsTest, TheBodyMovesAndTurnsTheLayerOnTopOfMotionFrozenBeforeThePhysicsKey)
{
    ASSERT_EQ(group.MostRecentPhysicsKeyframe(8), 4);
    // The layer's point (0.5, 0) is put on the spawn place by the frozen shift, and the body has
    // moved that to (2, 1). The point (1.5, 0) lies 1 to the right of it; the quarter turn swings
    // it above, to (2, 2).
    body->SetXForm({20.0f, 10.0f}, kQuarter);
    // The keyed motion is read at frame 3: (0.5, 0, 0.25), no turn. The point it puts on the
    // spawn place (1, 0) goes where the body is, (2, 1); the rest turns a quarter about it.
    QV_Vector3 spawn = Place(8, 0.5f, 0.0f);
    EXPECT_NEAR(spawn.x, 2.0f, 1e-5f);
    EXPECT_NEAR(spawn.y, 1.0f, 1e-5f);
    EXPECT_NEAR(spawn.z, 0.25f, 1e-5f);
    QV_Vector3 beside = Place(8, 1.5f, 0.0f);
    EXPECT_NEAR(beside.x, 2.0f, 1e-5f);
    EXPECT_NEAR(beside.y, 2.0f, 1e-5f);

    // The world moves the body; the layer goes along.
    body->SetXForm({10.0f, 0.0f}, 0.0f);
    // Two steps under gravity pull the body down. The assertion below makes sure it really fell,
    // since an unmoved body would prove nothing.
    world.Step(1.0f / 24.0f, 10);
    world.Step(1.0f / 24.0f, 10);
    Platform::PhysicsVec2 fallen = body->GetPosition();
    ASSERT_LT(fallen.y, -0.01f);
    spawn = Place(9, 0.5f, 0.0f);
    EXPECT_NEAR(spawn.x, fallen.x / 10.0f, 1e-5f);
    EXPECT_NEAR(spawn.y, fallen.y / 10.0f, 1e-5f);

    // At frame 0 the body plays no part.
    EXPECT_NEAR(Place(0, 1.0f, 0.0f).x, 1.0f, 1e-5f);
}

// While physics moves a layer, its place is also written into its keys at the layer's frame, 8 + 2
// = 10 here. The keys are a record of the result and not an input to it.
TEST_F(TransformPhysicsTest, AMovingBodysPlaceIsKeptAsKeysAtTheLayerFrame)
{
    layer->origin = QV_Vector2(1.0f, 0.0f);
    layer->timingOffset = 2;
    // Frozen at the layer's frame 4 + 2 - 1 = 5.
    layer->fTranslation.SetValue(5, QV_Vector3(0.0f, 0.0f, 0.5f));
    layer->fRotationZ.SetValue(5, 0.2f);
    body->SetXForm({20.0f, 10.0f}, kQuarter);
    QV_Matrix matrix;
    layer->GetLayerTransform(8, matrix, nullptr);
    // The origin rides on the body: (1, 0) is the spawn place, so it lands on (2, 1).
    ASSERT_TRUE(layer->fTranslation.HasKey(10));
    QV_Vector3 baked = layer->fTranslation.GetValue(10);
    QV_Vector3 origin = Apply(matrix, 1.0f, 0.0f);
    EXPECT_NEAR(origin.x, 2.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 1.0f, 1e-5f);
    // The key holds the shift without the origin: the origin landed on (2, 1), and taking away (1,
    // 0) leaves (1, 1). Depth comes from the frozen motion, as the body moves in a plane.
    EXPECT_NEAR(baked.x, 1.0f, 1e-5f);
    EXPECT_NEAR(baked.y, 1.0f, 1e-5f);
    EXPECT_NEAR(baked.z, 0.5f, 1e-5f);
    EXPECT_NEAR(layer->fRotationZ.GetValue(10), kQuarter + 0.2f, 1e-4f) << "the body's turn on the frozen one";

    // Asked again, the layer places itself the same way: the keys feed nothing back.
    QV_Matrix again;
    // The second call reads the frozen motion at frame 5 again, not the keys just written at 10.
    // Otherwise the body's movement would be added once more with each call.
    layer->GetLayerTransform(8, again, nullptr);
    ExpectSameMatrix(again, matrix, "the same frame twice");

    struct Case {
        const char* what;
        void (*change)(TransformPhysicsTest&);
        int32_t frame;
    };
    // In these three cases the body is kept but no keys are written. Physics must be switched on
    // at frame 0 for the second one, or the body would be dropped there for another reason.
    const Case cases[] = {
        {"the shadow pass", [](TransformPhysicsTest& t) { t.layer->inPerspectiveShadowPass = true; }, 9},
        {"frame 0", [](TransformPhysicsTest& t) { t.group.fEnablePhysics.SetValue(0, true); }, 0},
        {"a static body", [](TransformPhysicsTest& t) { t.layer->physicsBody = t.world.CreateBody({}); }, 9},
    };
    for (const Case& c : cases) {
        // The flag and the body are restored before each change, so a case does not inherit them
        // from the one before.
        layer->inPerspectiveShadowPass = false;
        layer->physicsBody = body;
        c.change(*this);
        int32_t keys = layer->fTranslation.CountKeys();
        layer->GetLayerTransform(c.frame, matrix, nullptr);
        EXPECT_NE(layer->physicsBody, nullptr) << c.what;
        EXPECT_EQ(layer->fTranslation.CountKeys(), keys) << c.what;
        // Adding the timing offset of 2 gives the layer's frame, where the key would have been
        // written.
        EXPECT_FALSE(layer->fRotationZ.HasKey(c.frame + 2)) << c.what;
    }
}

// Two conditions have to hold for a body to count: the group's physics is on at the frame, and the
// layer's own option is on. If either fails, the transform clears the pointer; the body itself
// lives on in the world, which is why it can be assigned again here.
TEST_F(TransformPhysicsTest, ABodyOutsideRunningPhysicsIsForgotten)
{
    QV_Matrix matrix;
    layer->GetLayerTransform(2, matrix, nullptr);
    EXPECT_EQ(layer->physicsBody, nullptr) << "physics starts at frame 4";
    layer->physicsBody = body;
    layer->physicsOptions.fPhysicsEnabled = false;
    layer->GetLayerTransform(6, matrix, nullptr);
    EXPECT_EQ(layer->physicsBody, nullptr);
}

TEST(KavoLayerTransformTest, FacingTheCameraTurnsTheLayerTowardTheCameraPosition)
{
    KavoDoc doc;
    doc.fCameraTrack.SetValue(0, QV_Vector3(2.0f, 0.0f, 2.0f));
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    // An immune layer takes no camera into its matrix, so the normal can be read in world space.
    // The turn toward the camera happens all the same.
    layer->cameraImmune = true;
    layer->faceCamera = true;
    QV_Matrix matrix;
    layer->GetLayerTransform(0, matrix, &doc);
    // The layer's normal is its z axis. From (0, 0) to the camera at (2, 0, 2) the direction is
    // equally far along x and z, so each component is the root of 0.5.
    QV_Vector3 normal = Apply(matrix, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(normal.x, std::sqrt(0.5f), 1e-5f) << "the normal points at the camera";
    EXPECT_NEAR(normal.z, std::sqrt(0.5f), 1e-5f);

    // Inside a group turned away, the turn undoes the group's and then aims at the camera.
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    group->fRotationY.SetValue(0, -0.6f);
    group->fTranslation.SetValue(0, QV_Vector3(1.0f, 0.0f, -2.0f));
    MeshLayer* child = new MeshLayer;
    group->AddLayer(child);
    child->faceCamera = true;
    child->GetFullTransform(0, matrix, nullptr);
    QV_Vector3 base = Apply(matrix, 0.0f, 0.0f);
    // Subtracting the base leaves the direction without the shift. The child sits at (1, 0, -2),
    // so it must look along (-1, 0, 3.7321), which normalises to about (-0.259, 0, 0.966). If the
    // group's turn of -0.6 were not undone, the result would be off by that angle.
    QV_Vector3 facing = Apply(matrix, 0.0f, 0.0f, 1.0f) - base;
    QV_Vector3 toCamera = (QV_Vector3(0.0f, 0.0f, 1.7321f) - base).Norm();
    EXPECT_NEAR(facing.x, toCamera.x, 1e-4f) << "without a document the default camera";
    EXPECT_NEAR(facing.z, toCamera.z, 1e-4f);
}

TEST(KavoLayerAlignTest, TheDefaultCameraPutsTheLayerAtTheWorldsOriginWithoutTurning)
{
    KavoDoc doc;
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    layer->timingOffset = 3;
    layer->fTranslation.SetValue(8, QV_Vector3(5.0f, 5.0f, 5.0f));
    // The frame passed in is the document's, and the key goes to the layer's frame 5 + 3 = 8. The
    // place is 1.7321 in front of the camera, which for the default camera at that height is the
    // world's origin.
    layer->AlignWithCamera(5, &doc);
    QV_Vector3 place = layer->fTranslation.GetValue(8);
    EXPECT_NEAR(place.x, 0.0f, 1e-5f);
    EXPECT_NEAR(place.y, 0.0f, 1e-5f);
    EXPECT_NEAR(place.z, 0.0f, 1e-5f);
    // The single key is the default one: when no turn is needed, no rotation key is added.
    EXPECT_EQ(layer->fRotationX.CountKeys(), 1);
    EXPECT_EQ(layer->fRotationY.CountKeys(), 1);
    EXPECT_EQ(layer->fRotationZ.CountKeys(), 1);

    // Inside a group the place is given in the group's space.
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    group->fTranslation.SetValue(0, QV_Vector3(2.0f, 0.0f, 0.0f));
    group->fScale.SetValue(0, QV_Vector3(2.0f, 2.0f, 2.0f));
    MeshLayer* child = new MeshLayer;
    group->AddLayer(child);
    child->AlignWithCamera(0, &doc);
    // The group maps x to 2x + 2, so the world's 0 corresponds to (0 - 2) / 2 = -1 in the group's
    // space.
    EXPECT_NEAR(child->fTranslation.GetValue(0).x, -1.0f, 1e-5f);
    EXPECT_EQ(child->fRotationY.CountKeys(), 1);

    // Inside a group scaled to nothing the layer is left as it is.
    group->fScale.SetValue(0, QV_Vector3(0.0f, 2.0f, 2.0f));
    child->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.5f, 0.5f));
    // A scale of 0 along x cannot be undone, so there is no place in the group's space to compute.
    // The call returns without touching the translation.
    child->AlignWithCamera(0, &doc);
    QV_Vector3 kept = child->fTranslation.GetValue(0);
    EXPECT_EQ(kept.x, 0.5f);
    EXPECT_EQ(kept.z, 0.5f);
}

TEST(KavoLayerAlignTest, ATurnedCameraIsFacedByTheFirstBestAnglesOfEachSearch)
{
    KavoDoc doc;
    doc.fCameraTrack.SetValue(0, QV_Vector3(1.0f, 0.5f, 3.0f));
    doc.fCameraPanTilt.SetValue(0, QV_Vector2(0.3f, 0.5f));
    doc.SetCurFrame(0);
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    layer->AlignWithCamera(0, &doc);

    // The view direction is tilted about x first and then panned about y; the other order would
    // give a different place. The camera's own position is added afterwards.
    QV_Vector3 ahead(0.0f, 0.0f, -1.7321f);
    ahead.Rotate(0, 0.3f);
    ahead.Rotate(1, 0.5f);
    QV_Vector3 place = layer->fTranslation.GetValue(0);
    EXPECT_NEAR(place.x, 1.0f + ahead.x, 1e-5f);
    EXPECT_NEAR(place.y, 0.5f + ahead.y, 1e-5f);
    EXPECT_NEAR(place.z, 3.0f + ahead.z, 1e-5f);
    // The angles fall on the search's grid of 0.0031415927 next to the camera's own.
    EXPECT_NEAR(layer->fRotationY.GetValue(0), 0.5f, 0.0032f);
    EXPECT_NEAR(layer->fRotationX.GetValue(0), 0.3f, 0.0032f);
    EXPECT_NEAR(layer->fRotationZ.GetValue(0), 0.0f, 0.0032f);
    // A pan of 0.5 lies between steps 159 and 160 of the grid, so the found angle is a whole
    // multiple near it and not 0.5 itself. Hence the tolerance of about one step above.
    float grid = layer->fRotationY.GetValue(0) / 0.0031415927f;
    EXPECT_NEAR(grid, std::round(grid), 1e-3f);

    // Only tilted, every y angle scores cos(a) cos(tilt): 0 and the full turn tie, and the first wins.
    doc.fCameraPanTilt.SetValue(0, QV_Vector2(0.3f, 0.0f));
    doc.SetCurFrame(0);
    // The alignment above left the y turn near 0.5, so the exact 0 has to be written anew and
    // cannot be a leftover.
    layer->AlignWithCamera(0, &doc);
    EXPECT_EQ(layer->fRotationY.GetValue(0), 0.0f);
    EXPECT_EQ(layer->fRotationZ.GetValue(0), 0.0f);
    EXPECT_NEAR(layer->fRotationX.GetValue(0), 0.3f, 0.0032f);
}

TEST(KavoLayerAlignTest, AnOutsideViewIsFacedFromItsOwnEye)
{
    KavoDoc doc;
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    layer->fTranslation.SetValue(0, QV_Vector3(1.0f, 1.0f, 0.0f));
    doc.SetCurrentView(3);
    doc.SetOutsideView(true);
    QV_Vector3 eye;
    QV_Vector3 direction;
    doc.GetEyeAndDirection(eye, direction);
    layer->AlignWithCamera(0, &doc);
    QV_Vector3 place = layer->fTranslation.GetValue(0);
    // The layer goes to the same distance as with the ordinary camera, 1.7321 along the view's
    // direction from the view's own eye.
    QV_Vector3 expected = eye + direction * 1.7321f;
    EXPECT_NEAR(place.x, expected.x, 1e-4f);
    EXPECT_NEAR(place.y, expected.y, 1e-4f);
    EXPECT_NEAR(place.z, expected.z, 1e-4f);
    QV_Matrix matrix;
    // The layer has no group and no document is passed, so its normal comes out in world space and
    // can be compared with the view's direction.
    layer->GetLayerTransform(0, matrix, nullptr);
    QV_Vector3 normal = Apply(matrix, 0.0f, 0.0f, 1.0f) - Apply(matrix, 0.0f, 0.0f);
    // Two opposite unit vectors have a dot product of -1; the limit of -0.9999 leaves room for
    // about 0.8 degrees, which covers the steps of the angle search.
    EXPECT_LT(normal.Dot(direction), -0.9999f) << "the layer faces back at the eye";
}
