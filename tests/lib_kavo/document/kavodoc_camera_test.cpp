// The document's camera, its editing views with their outside cameras, and depth ordering.
#include "lib_kavo/document/kavodoc.h"

#include <cmath>

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

#include <gtest/gtest.h>

namespace {

// The field of view a camera matrix was built with, read back from its y scale.
float FieldOfViewOf(const QV_Matrix& matrix)
{
    // Element 5 is 1 / tan(fov / 2): a 60 degree view has 1.7321 there, whose inverse leads back
    // to 30 degrees, then doubled. This needs a camera without roll or tilt, as a turn would
    // change the element too.
    return 2.0f * std::atan(1.0f / matrix[5]);
}

// Adds a layer at the given depth on the z axis and returns it, so that a test can still change
// its flags or keys. The tests follow such changes with SetCurFrame before they look at the
// result.
MeshLayer* LayerAt(KavoDoc& doc, const char* name, float z)
{
    MeshLayer* layer = new MeshLayer;
    layer->SetName(name);
    layer->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, z));
    doc.AddLayer(layer);
    return layer;
}

} // namespace

TEST(KavoDocCameraTest, TheFieldOfViewFollowsTheZoomWithinItsLimits)
{
    KavoDoc doc;
    struct Case {
        float zoom;
        float fov;
    };
    // The angle is 60 degrees divided by the zoom, held between 0.25 and 160 degrees. Zoom 2 gives
    // 30 degrees, or 0.5236; zoom 0.1 would give 600 and stops at 160, or 2.7925; zoom 1000 would
    // give 0.06 and is raised to 0.25, or 0.00436. A zoom of 0 ends at the wide limit and a
    // negative one at the narrow limit.
    const Case cases[] = {
        {1.0f, 1.0471976f}, {2.0f, 0.5235988f}, {0.0f, 2.792527f}, {0.1f, 2.792527f},
        {1000.0f, 0.004363323f}, {-1.0f, 0.004363323f},
    };
    for (const Case& c : cases) {
        doc.fCameraZoom.SetValue(0, c.zoom);
        QV_Matrix matrix;
        doc.GetCameraMatrix(0, matrix);
        EXPECT_NEAR(FieldOfViewOf(matrix), c.fov, 1e-4f) << c.zoom;
    }
}

TEST(KavoDocCameraTest, TheCameraMatrixPutsTheCameraAtTheOriginLookingDown)
{
    KavoDoc doc;
    doc.fCameraTrack.SetValue(10, QV_Vector3(1.0f, 2.0f, 3.0f));
    QV_Matrix matrix;
    doc.GetCameraMatrix(10, matrix);
    // A point straight ahead of the camera lands in the middle of the picture.
    QV_Vector3 ahead(1.0f, 2.0f, 0.0f);
    matrix.TransformHomo(ahead);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);

    // Rolled a quarter turn, a point to the camera's right shows above the centre.
    doc.fCameraRoll.SetValue(10, 1.5707963f);
    doc.GetCameraMatrix(10, matrix);
    // This point is one unit along x from the camera and level with it, so the quarter roll moves
    // the whole offset from x to y.
    QV_Vector3 right(2.0f, 2.0f, 0.0f);
    matrix.TransformHomo(right);
    EXPECT_NEAR(right.x, 0.0f, 1e-5f);
    EXPECT_GT(right.y, 0.1f);
}

TEST(KavoDocCameraTest, TheDirectionTurnsWithTiltAndPan)
{
    KavoDoc doc;
    QV_Vector3 direction;
    doc.GetCameraDirection(direction);
    EXPECT_NEAR(direction.z, -1.0f, 1e-6f);
    // The first component is the tilt and the second the pan, the reverse of the field's name.
    doc.fCameraPanTilt.SetValue(0, QV_Vector2(0.0f, 1.5707963f));
    doc.SetCurFrame(0);
    doc.GetCameraDirection(direction);
    EXPECT_NEAR(direction.x, -1.0f, 1e-6f) << "panned a quarter turn: looking along -x";
    doc.fCameraPanTilt.SetValue(0, QV_Vector2(0.5f, 0.0f));
    // GetCameraDirection takes no frame, so the changed key is brought in by setting the frame
    // again, even though it is already 0.
    doc.SetCurFrame(0);
    doc.GetCameraDirection(direction);
    EXPECT_NEAR(direction.y, std::sin(0.5f), 1e-6f) << "tilted up";
    EXPECT_NEAR(direction.Mag(), 1.0f, 1e-6f);
}

TEST(KavoDocCameraTest, ViewsTakeSlotsAndAFifthViewStartsOver)
{
    KavoDoc doc;
    // IDs 11 to 14 fill slots 0 to 3. Each turns its outside view on, so the later checks can tell
    // a kept slot from a new one.
    for (int32_t id = 11; id <= 14; ++id) {
        doc.SetCurrentView(id);
        EXPECT_EQ(doc.fCurView, id - 11);
        doc.SetOutsideView(true);
    }
    doc.SetCurrentView(12);
    EXPECT_EQ(doc.fCurView, 1);
    EXPECT_TRUE(doc.IsOutsideViewEnabled()) << "a known view keeps its slot and camera";
    // With all four slots taken, a new ID clears them and takes slot 0. An ID of 0 marks a free
    // slot, and the outside view that ID 11 had turned on there is gone as well.
    doc.SetCurrentView(15);
    EXPECT_EQ(doc.fCurView, 0);
    EXPECT_EQ(doc.fViewIDs[0], 15);
    for (int32_t slot = 1; slot < 4; ++slot)
        EXPECT_EQ(doc.fViewIDs[slot], 0);
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
    doc.SetCurrentView(16);
    EXPECT_EQ(doc.fCurView, 1) << "the first free slot";
}

TEST(KavoDocCameraTest, TheOutsideViewFramesTheLayersAndTheCamera)
{
    KavoDoc doc;
    doc.SetAllow3D(false);
    doc.SetOutsideView(true);
    EXPECT_FALSE(doc.IsOutsideViewEnabled()) << "not without 3D";

    doc.SetAllow3D(true);
    MeshLayer* far = LayerAt(doc, "far", -6.0f);
    // Replaces the key that LayerAt set at frame 0, which moves the layer off the axis and gives
    // the box a width.
    far->fTranslation.SetValue(0, QV_Vector3(4.0f, 0.0f, -6.0f));
    MeshLayer* immune = LayerAt(doc, "immune", 50.0f);
    // This layer at z = 50 and the hidden one at z = -80 would stretch the box far beyond the
    // expected one, so the centre and distance checks also show that both are left out.
    immune->cameraImmune = true;
    MeshLayer* hidden = LayerAt(doc, "hidden", -80.0f);
    hidden->visible = false;
    // The frame is set first, so that the layers have their new places when the view is framed
    // around them.
    doc.SetCurFrame(0);
    doc.SetOutsideView(true);
    QV_Vector3 center;
    float tilt, pan, distance;
    ASSERT_TRUE(doc.GetOutsideView(center, tilt, pan, distance));
    EXPECT_NEAR(tilt, -0.7853982f, 1e-6f);
    EXPECT_NEAR(pan, 0.7853982f, 1e-6f);
    // The box runs from (0, 0, -6) to (4, 0, 1.7321): the far layer, the camera and its negation.
    EXPECT_NEAR(center.x, 2.0f, 1e-5f);
    EXPECT_NEAR(center.y, 0.0f, 1e-5f);
    EXPECT_NEAR(center.z, (-6.0f + 1.7321f) / 2.0f, 1e-5f);
    // The distance is the box's diagonal plus 2: sides of 4, 0 and 7.7321 give 8.705, so about
    // 10.705.
    EXPECT_NEAR(distance, std::sqrt(16.0f + 7.7321f * 7.7321f) + 2.0f, 1e-4f);

    QV_Matrix matrix;
    doc.GetOutsideViewMatrix(matrix);
    QV_Vector3 middle = center;
    matrix.TransformHomo(middle);
    EXPECT_NEAR(middle.x, 0.0f, 1e-4f) << "the outside camera looks at the box's centre";
    EXPECT_NEAR(middle.y, 0.0f, 1e-4f);

    doc.SetOutsideView(false);
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
    doc.GetOutsideViewMatrix(matrix);
    EXPECT_EQ(matrix[5], 1.0f) << "identity";
}

TEST(KavoDocCameraTest, DepthSortingMovesLayersPastCameraImmuneOnesThatKeepTheirPlaces)
{
    KavoDoc doc;
    LayerAt(doc, "near", 1.0f);
    MeshLayer* pinned = LayerAt(doc, "pinned", 0.5f);
    pinned->cameraImmune = true;
    LayerAt(doc, "middle", 0.0f);
    LayerAt(doc, "far", -3.0f);
    doc.fDepthSort = true;
    doc.SetCurFrame(0);
    // The farthest layer comes first. The pinned layer keeps index 1, although its depth would put
    // it between middle and near, and the other three fill indexes 0, 2 and 3 in sorted order.
    const char* expected[] = {"far", "pinned", "middle", "near"};
    ASSERT_EQ(doc.fLayersByDepth.size(), 4u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(doc.LayerByDepth(i)->Name(), expected[i]);
    EXPECT_STREQ(doc.Layer(0)->Name(), "near") << "the stored order stays";

    doc.fDepthSort = false;
    // Turning the flag off is followed by a rebuild, which puts the drawing order back to the
    // stored one.
    doc.RebuildLayerList();
    EXPECT_STREQ(doc.LayerByDepth(0)->Name(), "near");
}

TEST(KavoDocCameraTest, GroupsBelowSortTheirOwnChildrenWithTheDocumentsEye)
{
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    group->fDepthSort = true;
    MeshLayer* front = new MeshLayer;
    front->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, 1.0f));
    MeshLayer* back = new MeshLayer;
    back->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, -1.0f));
    group->AddLayer(front);
    group->AddLayer(back);
    doc.FullDepthSort();
    EXPECT_EQ(group->LayerByDepth(0), back);
    // Seen from behind, the order turns round.
    doc.fCameraTrack.SetValue(0, QV_Vector3(0.0f, 0.0f, -5.0f));
    // Half a turn from z = -5 looks along +z. The front layer at z = 1 is then 6 away and the back
    // one at z = -1 only 4, so front is drawn first.
    doc.fCameraPanTilt.SetValue(0, QV_Vector2(0.0f, 3.14159265f));
    doc.SetCurFrame(0);
    EXPECT_EQ(group->LayerByDepth(0), front);
}

TEST(KavoDocCameraTest, DepthIsReadFromEachLayersPlacedOriginAlongTheViewOrAsDistance)
{
    KavoDoc doc;
    // Placed by its origin, not its translation.
    MeshLayer* side = new MeshLayer;
    side->SetName("side");
    side->origin = QV_Vector2(3.0f, 0.0f);
    doc.AddLayer(side);
    // Placed by a key its timing offset reaches at the document's frame 0.
    MeshLayer* behind = new MeshLayer;
    behind->SetName("behind");
    behind->fTranslation.SetValue(4, QV_Vector3(0.0f, 0.0f, -1.0f));
    behind->SetTimingOffset(4);
    doc.AddLayer(behind);
    doc.fDepthSort = true;

    // Along the view (0, 0, -1) from (0, 0, 1.7321): 1.7321 against 2.7321.
    doc.SetCurFrame(0);
    EXPECT_STREQ(doc.LayerByDepth(0)->Name(), "behind");
    // As distances: 3.464 against 2.7321.
    doc.fDistanceSort = true;
    // Only the way of measuring has changed, not a key, so sorting again is enough. The side
    // layer's distance is the root of 3 * 3 + 1.7321 * 1.7321, which is 3.464.
    doc.DepthSort();
    EXPECT_STREQ(doc.LayerByDepth(0)->Name(), "side");
}

TEST(KavoDocCameraTest, DepthsWithinAMillionthKeepTheirOrder)
{
    KavoDoc doc;
    // From the origin the depths are the plain z values near 0.5, where floats are fine enough to
    // keep a gap of 5e-7. From the default camera they would be near 2.2, where float steps are
    // about 2.4e-7.
    doc.fCameraTrack.SetValue(0, QV_Vector3(0.0f, 0.0f, 0.0f));
    LayerAt(doc, "a", -0.5f);
    LayerAt(doc, "b", -0.5000005f);
    LayerAt(doc, "c", -0.50001f);
    doc.fDepthSort = true;
    doc.SetCurFrame(0);
    // Layers a and b differ by 5e-7, less than a millionth, and stay as stored. Layer c is about
    // 1e-5 farther than both and moves to the front of the list.
    const char* expected[] = {"c", "a", "b"};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_STREQ(doc.LayerByDepth(i)->Name(), expected[i]);
}

TEST(KavoDocCameraTest, GroupAndBoneLayersSortTheirChildrenAndSwitchAndParticleLayersDoNot)
{
    KavoDoc doc;
    struct Case {
        GroupLayer* container;
        bool sorts;
    };
    const Case cases[] = {
        {new GroupLayer, true}, {new BoneLayer, true}, {new SwitchLayer, false}, {new ParticleLayer, false}};
    for (const Case& c : cases) {
        doc.AddLayer(c.container);
        c.container->fDepthSort = true;
        MeshLayer* left = new MeshLayer;
        left->fTranslation.SetValue(0, QV_Vector3(-1.0f, 0.0f, 0.0f));
        c.container->AddLayer(left);
        MeshLayer* right = new MeshLayer;
        right->fTranslation.SetValue(0, QV_Vector3(1.0f, 0.0f, 0.0f));
        c.container->AddLayer(right);
        // Both children have the same depth here, so even the containers that sort keep left
        // first.
        ASSERT_EQ(c.container->LayerByDepth(0), left) << "level: the stored order";
    }
    // A quarter turn about y sends the right child back: x = 1 becomes z = -1.
    for (const Case& c : cases)
        c.container->fRotationY.SetValue(0, 1.5707963f);
    doc.DepthSort();
    for (const Case& c : cases) {
        KavoLayer* right = c.container->Layer(1);
        // A container that sorts must now have the right child first, and one that does not must
        // still have left there, so the comparison has to equal the flag.
        EXPECT_EQ(c.container->LayerByDepth(0) == right, c.sorts) << c.container->LayerType();
    }
}
