// The switch layer's frame changes: the keys move with the layer, and with interpolation on the
// shown vector child's points move towards the next key's child.
#include "lib_kavo/layers/switch/switchlayer.h"

#include <gtest/gtest.h>

#include "lib_kavo/geometry/k_point.h"
#include "tests/lib_kavo/vector_fixtures.h"

namespace {

QV_String Text(const char* text)
{
    QV_String value;
    value.Set(text);
    return value;
}

// mouth > {A: a sharp square at (0, 0) of side 1, B: a smooth square at (2, 4) of side 3};
// keys: 0 "A", 10 "B"; interpolation on.
class SwitchInterpolation : public ::testing::Test {
protected:
    void SetUp() override
    {
        fA = Vector("A", 0.0f, 0.0f, 1.0f, K_Curve::PEAKED);
        fB = Vector("B", 2.0f, 4.0f, 3.0f, K_Curve::SMOOTH);
        fMouth.fSwitchKeys.SetValue(0, Text("A"));
        fMouth.fSwitchKeys.SetValue(10, Text("B"));
        fMouth.SetInterpMode(true);
    }
    MeshLayer* Vector(const char* name, float x, float y, float side, float curvature)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        K_Mesh& mesh = layer->Mesh();
        test::MakeCurve(mesh, {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true, curvature);
        fMouth.AddLayer(layer);
        return layer;
    }
    static QV_Vector2 At(MeshLayer* layer, int32_t j) { return layer->Mesh().GetPoint(j)->fPos; }
    static float CurvatureOf(MeshLayer* layer, int32_t j) { return layer->Mesh().GetCurve(0)->fCurvature[j]->Value(); }
    // A's points and curvatures as they are keyed.
    void ExpectUnmorphed(MeshLayer* layer, float x, float y, float side, float curvature)
    {
        const QV_Vector2 corners[] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
        for (int32_t j = 0; j < 4; ++j) {
            EXPECT_FLOAT_EQ(At(layer, j).x, corners[j].x) << j;
            EXPECT_FLOAT_EQ(At(layer, j).y, corners[j].y) << j;
            EXPECT_FLOAT_EQ(CurvatureOf(layer, j), curvature) << j;
        }
    }

    SwitchLayer fMouth;
    MeshLayer* fA = nullptr;
    MeshLayer* fB = nullptr;
};

TEST_F(SwitchInterpolation, ThePointsAndCurvaturesOfTheShownChildMoveTowardsTheNextKeysChild)
{
    const QV_Vector2 a[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const QV_Vector2 b[] = {{2, 4}, {5, 4}, {5, 7}, {2, 7}};
    for (int32_t frame : {1, 4, 9}) {
        SCOPED_TRACE(frame);
        fMouth.SetCurFrame(frame);
        const float t = static_cast<float>(frame) / 10.0f;
        EXPECT_EQ(fMouth.ActiveSwitchChild(frame), fA);
        for (int32_t j = 0; j < 4; ++j) {
            EXPECT_NEAR(At(fA, j).x, a[j].x + (b[j].x - a[j].x) * t, 1e-5f) << j;
            EXPECT_NEAR(At(fA, j).y, a[j].y + (b[j].y - a[j].y) * t, 1e-5f) << j;
            EXPECT_NEAR(CurvatureOf(fA, j), K_Curve::PEAKED + (K_Curve::SMOOTH - K_Curve::PEAKED) * t, 1e-6f) << j;
        }
        ExpectUnmorphed(fB, 2.0f, 4.0f, 3.0f, K_Curve::SMOOTH);
    }
    // Nothing was keyed: the channels still give the drawn square.
    for (int32_t j = 0; j < 4; ++j) {
        K_Point* point = fA->Mesh().GetPoint(j);
        EXPECT_EQ(point->fAnimPos.CountKeys(), 1);
        EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(4).x, a[j].x);
        EXPECT_FLOAT_EQ(fA->Mesh().GetCurve(0)->GetCurvature(j, 4), K_Curve::PEAKED);
    }
    EXPECT_EQ(fMouth.fSwitchKeys.CountKeys(), 2);
    // Back on frame 0, and with interpolation off, the keyed shape shows.
    fMouth.SetCurFrame(0);
    ExpectUnmorphed(fA, 0.0f, 0.0f, 1.0f, K_Curve::PEAKED);
    fMouth.SetInterpMode(false);
    fMouth.SetCurFrame(4);
    ExpectUnmorphed(fA, 0.0f, 0.0f, 1.0f, K_Curve::PEAKED);
}

TEST_F(SwitchInterpolation, DifferentPointCountsMorphNothing)
{
    K_Mesh& mesh = fB->Mesh();
    mesh.GetCurve(0)->AddPoint(mesh.NewPoint(QV_Vector2(9.0f, 9.0f), 0), 4, 0);
    fMouth.SetCurFrame(5);
    ExpectUnmorphed(fA, 0.0f, 0.0f, 1.0f, K_Curve::PEAKED);
}

TEST_F(SwitchInterpolation, TheLastVectorLayerOfANameSuppliesTheGeometry)
{
    // A second B further on, then a group named B, which is no vector layer.
    Vector("B", 12.0f, 14.0f, 3.0f, K_Curve::SMOOTH);
    auto* group = new GroupLayer;
    group->SetName("B");
    fMouth.AddLayer(group);
    fMouth.SetCurFrame(5);
    EXPECT_NEAR(At(fA, 0).x, 6.0f, 1e-5f);
    EXPECT_NEAR(At(fA, 0).y, 7.0f, 1e-5f);

    // A second A is the one that moves, though the first is shown.
    MeshLayer* secondA = Vector("A", 0.0f, 0.0f, 1.0f, K_Curve::PEAKED);
    fMouth.SetCurFrame(5);
    EXPECT_EQ(fMouth.ActiveSwitchChild(5), fA);
    ExpectUnmorphed(fA, 0.0f, 0.0f, 1.0f, K_Curve::PEAKED);
    EXPECT_NEAR(At(secondA, 0).x, 6.0f, 1e-5f);
}

TEST_F(SwitchInterpolation, TheKeysAreReadAtTheDocumentFrame)
{
    // With an offset of 5, local frame 0 is document frame 5, halfway between the keys.
    fMouth.timingOffset = 5;
    fMouth.SetCurFrame(0);
    EXPECT_STREQ(fMouth.fSwitchKeys.Value().Buffer(), "A");
    EXPECT_NEAR(At(fA, 1).x, 3.0f, 1e-5f);
    EXPECT_NEAR(At(fA, 1).y, 2.0f, 1e-5f);
    fMouth.SetCurFrame(6);
    EXPECT_STREQ(fMouth.fSwitchKeys.Value().Buffer(), "B");
}

} // namespace
