// A layer's matrix from its own channels and the camera, and the flatness test.
#include "lib_kavo/layers/kavolayer.h"

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/grouplayer.h"
#include "lib_kavo/layers/meshlayer.h"

#include <gtest/gtest.h>

namespace {

QV_Vector3 Apply(const QV_Matrix& matrix, float x, float y, float z = 0.0f)
{
    QV_Vector3 point(x, y, z);
    matrix.TransformPoint(point);
    return point;
}

} // namespace

TEST(KavoLayerTransformTest, TheOwnChannelsTurnAndScaleAboutTheOrigin)
{
    MeshLayer layer;
    QV_Matrix matrix;
    layer.GetLayerTransform(0, matrix, nullptr);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << "identity, element " << i;

    layer.origin = QV_Vector2(1.0f, 0.0f);
    layer.fRotationZ.SetValue(0, 1.5707963f);
    layer.GetLayerTransform(0, matrix, nullptr);
    QV_Vector3 pivot = Apply(matrix, 1.0f, 0.0f);
    EXPECT_NEAR(pivot.x, 1.0f, 1e-6f);
    EXPECT_NEAR(pivot.y, 0.0f, 1e-6f);
    QV_Vector3 turned = Apply(matrix, 2.0f, 0.0f);
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    layer.fRotationZ.SetValue(0, 0.0f);
    layer.fScale.SetValue(0, QV_Vector3(2.0f, 3.0f, 1.0f));
    layer.fTranslation.SetValue(0, QV_Vector3(0.5f, 0.0f, 0.0f));
    layer.fFlipH.SetValue(0, true);
    layer.GetLayerTransform(0, matrix, nullptr);
    QV_Vector3 scaled = Apply(matrix, 2.0f, 1.0f);
    EXPECT_NEAR(scaled.x, 1.0f - 2.0f + 0.5f, 1e-6f) << "flipped about the origin, doubled, moved";
    EXPECT_NEAR(scaled.y, 3.0f, 1e-6f);
}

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

    struct Case {
        const char* what;
        void (*change)(KavoDoc&, GroupLayer&, MeshLayer&);
        bool flat;
    };
    const Case cases[] = {
        {"a turn about x", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fRotationX.SetValue(0, 0.1f); }, false},
        {"a tiny turn about y", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fRotationY.SetValue(0, 1e-7f); }, true},
        {"a second y key", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fRotationY.SetValue(9, 0.0f); }, false},
        {"a shear", [](KavoDoc&, GroupLayer&, MeshLayer& l) { l.fShear.SetValue(0, QV_Vector3(0, 0, 0.5f)); }, false},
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
        KavoDoc fresh;
        GroupLayer* parent = new GroupLayer;
        fresh.AddLayer(parent);
        MeshLayer* child = new MeshLayer;
        parent->AddLayer(child);
        c.change(fresh, *parent, *child);
        EXPECT_EQ(child->IsFlat(), c.flat) << c.what;
    }
}
