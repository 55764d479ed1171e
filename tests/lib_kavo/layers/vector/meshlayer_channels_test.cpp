// The vector layer's channel table, its line width under blended poses, and flatness.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/styles/kavostylepalette.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

namespace {

KavoLayerChannel Info(KavoLayer& layer, int32_t id)
{
    // Starting from a new record on each call keeps fields of one entry from showing up in the
    // answer for another.
    KavoLayerChannel info;
    layer.GetChannelInfo(id, info);
    return info;
}

// Clears the selection of points only; shapes keep theirs. The tests call it after building their
// curves so that selection-based entries start from a known state.
void SelectNothing(K_Mesh& mesh)
{
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        mesh.GetPoint(i)->fSelected = false;
}

// A palette whose held style the test sets and watches.
K_Style* gHeld = nullptr;
// Counts how often the layer lets go of the held style, so a test can show that merely reading the
// colour does not do so.
int gClears = 0;
K_Style* Held() { return gHeld; }
void ClearHeld()
{
    gHeld = nullptr;
    ++gClears;
}

// The palette's hooks are plain functions with no object to work on, so the held style lives in
// globals that SetUp fills and TearDown empties.
class HeldStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        palette.HeldStyle = Held;
        palette.ClearHeldStyle = ClearHeld;
        KavoStylePalette::Installed = &palette;
        gHeld = &held;
        gClears = 0;
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it must be taken back
        // before the fixture is destroyed; otherwise later tests would reach a palette that no
        // longer exists.
        KavoStylePalette::Installed = nullptr;
        gHeld = nullptr;
    }
    KavoStylePalette palette{};
    K_Style held;
};

} // namespace

TEST(MeshLayerChannels, TheTableListsEighteenOwnEntriesBeforeTheBase)
{
    MeshLayer layer;
    KavoLayer base;
    // The 18 own entries come first, so a base entry n is found at 18 + n. The next two checks pin
    // this down with base entry 0, the translation.
    EXPECT_EQ(layer.NumChannels(), 44);
    EXPECT_EQ(Info(layer, 18).channelID, Info(base, 0).channelID);
    EXPECT_EQ(layer.Channel(18, 0, nullptr), &layer.fTranslation);

    struct Row {
        int32_t id;
        bool selection;
        bool flagD;
        bool flagA;
    };
    // The rows go in pairs: an even index covers the whole layer and the odd one after it the same
    // kind of channel for the selection. The identifiers do not rise with the index, since 10035
    // is followed by 10044, so neither can be worked out from the other.
    const Row rows[18] = {
        {10030, false, false, false}, {10031, true, true, false},  {10032, false, false, false},
        {10033, true, true, false},   {10034, false, false, false}, {10035, true, false, false},
        {10044, false, false, false}, {10045, true, false, false},  {10042, false, false, false},
        {10043, true, false, false},  {10046, false, true, false},  {10047, true, true, false},
        {10036, false, false, false}, {10037, true, false, false},  {10038, false, false, false},
        {10039, true, true, false},   {10040, false, false, false}, {10041, true, true, true},
    };
    for (int32_t i = 0; i < 18; ++i) {
        KavoLayerChannel info = Info(layer, i);
        EXPECT_EQ(info.channelID, rows[i].id) << i;
        EXPECT_EQ(info.selectionBased, rows[i].selection) << i;
        EXPECT_EQ(info.displayFlagD, rows[i].flagD) << i;
        EXPECT_EQ(info.separatorAfter, rows[i].flagA) << i;
        EXPECT_FALSE(info.name.IsEmpty()) << i;
    }
}

TEST(MeshLayerChannels, EntriesReachThePointsShapesAndCurves)
{
    MeshLayer layer;
    K_Mesh& mesh = layer.fMesh;
    // The square supplies points 0 to 3 and the line points 4 and 5, so point 5 is the line's far
    // end. The shapes follow the same order: index 0 over the square, index 1 over the line.
    K_Curve* square = test::Square(mesh, 0.0f, 0.0f, 1.0f);
    K_Curve* line = test::MakeCurve(mesh, {{2.0f, 0.0f}, {3.0f, 0.0f}}, false);
    K_Shape* first = test::ShapeOver(mesh, square, true);
    K_Shape* second = test::ShapeOver(mesh, line, false);
    SelectNothing(mesh);
    mesh.GetPoint(5)->fSelected = true;

    EXPECT_EQ(Info(layer, 0).subChannelCount, 6);
    EXPECT_EQ(layer.Channel(0, 4, nullptr), &mesh.GetPoint(4)->fAnimPos);
    // With point 5 as the only selected one, sub-channel 0 of the selection entries must lead to
    // point 5 and not to point 0.
    EXPECT_EQ(Info(layer, 1).subChannelCount, 1);
    EXPECT_EQ(layer.Channel(1, 0, nullptr), &mesh.GetPoint(5)->fAnimPos);
    EXPECT_EQ(layer.Channel(15, 0, nullptr), &mesh.GetPoint(5)->fWidth);
    EXPECT_EQ(layer.Channel(14, 2, nullptr), &mesh.GetPoint(2)->fWidth);
    EXPECT_EQ(layer.Channel(0, 6, nullptr), nullptr) << "an index that finds nothing";
    EXPECT_EQ(Info(layer, 4).subChannelCount, 2);
    EXPECT_EQ(layer.Channel(4, 1, nullptr), &second->fMyStyle.fFillCol);
    EXPECT_EQ(layer.Channel(12, 0, nullptr), &first->fMyStyle.fLineCol);
    // Each shape has three effect channels in the order scale, rotation, offset, so two shapes
    // give six. Index 4 is 3 x 1 + 1, the rotation of shape 1.
    EXPECT_EQ(Info(layer, 6).subChannelCount, 6);
    EXPECT_EQ(layer.Channel(6, 4, nullptr), &second->fEffectRotation);
    EXPECT_EQ(layer.Channel(6, 5, nullptr), &second->fEffectOffset);
    EXPECT_EQ(layer.Channel(10, 1, nullptr), &second->f3DThickness);
    // Each curve gives its start percent and then its end percent. Index 3 is 2 x 1 + 1, the end
    // of curve 1.
    EXPECT_EQ(Info(layer, 16).subChannelCount, 4);
    EXPECT_EQ(layer.Channel(16, 3, nullptr), &line->fEndPercent);
    EXPECT_EQ(layer.Channel(16, 2, nullptr), &line->fStartPercent);
    EXPECT_EQ(Info(layer, 7).subChannelCount, 0) << "no shape is selected";
    second->fSelected = true;
    EXPECT_EQ(Info(layer, 7).subChannelCount, 3);
    EXPECT_EQ(layer.Channel(7, 0, nullptr), &second->fEffectScale);
    EXPECT_EQ(layer.Channel(11, 0, nullptr), &second->f3DThickness);
}

TEST(MeshLayerChannels, CurvatureSubChannelsRunPointByPointThroughEachPointsCurves)
{
    MeshLayer layer;
    K_Mesh& mesh = layer.fMesh;
    K_Curve* a = test::MakeCurve(mesh, {{0.0f, 0.0f}, {1.0f, 0.0f}}, false);
    K_Curve* b = mesh.AddCurve();
    K_Curve* c = mesh.AddCurve();
    // Point 0 lies on three curves: a at 0, b at 0, c at 1.
    b->AddPoint(mesh.GetPoint(0), 0, 0);
    b->AddPoint(mesh.NewPoint(QV_Vector2(0.0f, 1.0f), 0), 1, 0);
    c->AddPoint(mesh.NewPoint(QV_Vector2(0.0f, -1.0f), 0), 0, 0);
    // Adding the existing point 0 instead of a new one joins the curves, here at the second
    // position of c. The other points lie on one curve each.
    c->AddPoint(mesh.GetPoint(0), 1, 0);
    ASSERT_EQ(mesh.GetPoint(0)->GetNumCurves(), 3);
    SelectNothing(mesh);

    // Point 0 counts once for each of its three curves, and points 1, 2 and 3 once each, which
    // makes six.
    EXPECT_EQ(Info(layer, 2).subChannelCount, 3 + 1 + 1 + 1);
    // k = 0 is curve 0 of the point, k = 1 its curve 2, k = 2 its curve 1.
    EXPECT_EQ(layer.Channel(2, 0, nullptr), a->GetCurvature(0));
    EXPECT_EQ(layer.Channel(2, 1, nullptr), c->GetCurvature(1));
    EXPECT_EQ(layer.Channel(2, 2, nullptr), b->GetCurvature(0));
    EXPECT_EQ(layer.Channel(2, 3, nullptr), a->GetCurvature(1)) << "point 1 follows";
    EXPECT_EQ(Info(layer, 3).subChannelCount, 0);
    mesh.GetPoint(0)->fSelected = true;
    // With only point 0 selected its three curvatures remain, in the same order as in the entry
    // for the whole mesh.
    EXPECT_EQ(Info(layer, 3).subChannelCount, 3);
    EXPECT_EQ(layer.Channel(3, 1, nullptr), c->GetCurvature(1));
}

TEST(MeshLayerChannels, PastTwoAndAHalfThousandPointsTheScanningEntriesReportNothing)
{
    // The two counts stand on either side of the limit: 2500 points are still scanned, 2501 are
    // not.
    for (int32_t points : {2500, 2501}) {
        MeshLayer layer;
        K_Mesh& mesh = layer.fMesh;
        for (int32_t i = 0; i + 1 < points; i += 2)
            test::MakeCurve(mesh, {{float(i), 0.0f}, {float(i), 1.0f}}, false);
        // The loop adds points in pairs and so stops at 2500 in both rounds. The odd point of the
        // second round is added on its own.
        if (mesh.GetNumPoints() < points)
            mesh.NewPoint(QV_Vector2(-1.0f, 0.0f), 0);
        ASSERT_EQ(mesh.GetNumPoints(), points);
        // The shape entries need a selected shape, or they would report nothing below the limit as
        // well. No points are selected here by hand: the point entries count on the points being
        // selected as they are made.
        test::ShapeOver(mesh, mesh.GetCurve(0), false)->fSelected = true;
        bool counted = points == 2500;
        for (int32_t id : {1, 2, 3, 5, 7, 11, 13, 15, 17})
            EXPECT_EQ(Info(layer, id).subChannelCount > 0, counted) << points << " points, entry " << id;
        EXPECT_EQ(Info(layer, 0).subChannelCount, points) << "plain entries are always counted";
        EXPECT_EQ(Info(layer, 14).subChannelCount, points);
    }
}

TEST_F(HeldStyleTest, SelectedColourEntriesReadTheHeldStyleAndDropItOnceAShapeIsSelected)
{
    MeshLayer layer;
    K_Shape* shape = test::ShapeOver(layer.fMesh, test::Square(layer.fMesh, 0.0f, 0.0f, 1.0f), true);
    // The shape is not selected, so this single sub-channel stands for the held style.
    EXPECT_EQ(Info(layer, 5).subChannelCount, 1) << "the held style counts without a selection";
    EXPECT_EQ(layer.Channel(5, 0, nullptr), &held.fFillCol);
    EXPECT_EQ(layer.Channel(13, 0, nullptr), &held.fLineCol);
    EXPECT_EQ(gClears, 0);

    shape->fSelected = true;
    // Merely asking for the entry's information has this side effect, so the order of the checks
    // matters: the held style's colours had to be read before the shape was selected.
    EXPECT_EQ(Info(layer, 13).subChannelCount, 1);
    EXPECT_EQ(gHeld, nullptr) << "finding the selected shape lets go of the held style";
    EXPECT_EQ(layer.Channel(5, 0, nullptr), &shape->fMyStyle.fFillCol);
    EXPECT_EQ(layer.Channel(13, 0, nullptr), &shape->fMyStyle.fLineCol);

    // Deselecting does not bring the held style back. With neither a shape nor a held style the
    // entry is empty and its channel is null.
    shape->fSelected = false;
    EXPECT_EQ(Info(layer, 5).subChannelCount, 0);
    EXPECT_EQ(layer.Channel(5, 0, nullptr), nullptr);
}

TEST(MeshLayerChannels, ANegativeWidthBlendsAsTheLastStrokedShapesWidth)
{
    const char* pose = "pose";
    float weight = 1.0f;
    // Both shapes use the same curve. With the upper one stroked its width, 0.05, applies; without
    // an outline it is passed over and the lower one's 0.02 applies.
    for (bool stroked : {true, false}) {
        MeshLayer layer;
        K_Mesh& mesh = layer.fMesh;
        K_Curve* curve = test::MakeCurve(mesh, {{0.0f, 0.0f}, {1.0f, 0.0f}}, false);
        K_Shape* under = test::ShapeOver(mesh, curve, false);
        K_Shape* over = test::ShapeOver(mesh, curve, false);
        under->fMyStyle.fLineWidth = 0.02f;
        over->fMyStyle.fLineWidth = 0.05f;
        over->fHasOutline = stroked;
        K_Point* point = mesh.GetPoint(0);
        point->fWidth.SetValue(0, -1.0f);
        // The width set between the two ActivatePose calls belongs to the pose, while the -1 set
        // before them stays in the layer's own channel.
        layer.ActivatePose(pose, true);
        point->fWidth.SetValue(1, 0.1f);
        layer.ActivatePose(nullptr, false);
        layer.BlendPoses(10, false, 1, &pose, &weight);
        EXPECT_NEAR(layer.PoseLineWidth(&point->fWidth), stroked ? 0.05f : 0.02f, 1e-6f);
        // This channel belongs to no point of the mesh, so there is no shape to take a width from
        // and the global line width is the answer.
        AnimVal other;
        EXPECT_EQ(layer.PoseLineWidth(&other), KavoGlobals::LineWidth) << "a channel of no point";
    }
}

TEST(MeshLayerFlatness, WhatKeepsALayerFromBeingFlat)
{
    MeshLayer plain;
    EXPECT_TRUE(plain.IsFlat());

    MeshLayer crowded;
    for (int32_t i = 0; i < 1001; ++i)
        crowded.fMesh.NewPoint(QV_Vector2(0.0f, 0.0f), 0);
    EXPECT_FALSE(crowded.IsFlat()) << "1001 points";

    MeshLayer squashed;
    // One uneven key at frame 10 is enough, although the layer has not been moved to that frame.
    squashed.fScale.SetValue(10, QV_Vector3(1.0f, 2.0f, 1.0f));
    EXPECT_FALSE(squashed.IsFlat()) << "an uneven scale key";

    GroupLayer group;
    MeshLayer* child = new MeshLayer;
    group.AddLayer(child);
    EXPECT_TRUE(child->IsFlat());
    // The call before stored its answer. Setting the cache to -1 makes IsFlat work it out again;
    // without it the change to the group would go unnoticed.
    child->fFlatCache = -1;
    group.fScale.SetValue(5, QV_Vector3(3.0f, 1.0f, 1.0f));
    EXPECT_FALSE(child->IsFlat()) << "an ancestor's uneven scale key";

    SwitchLayer switcher;
    MeshLayer* shown = new MeshLayer;
    switcher.AddLayer(shown);
    EXPECT_TRUE(shown->IsFlat());
    switcher.SetInterpMode(true);
    shown->fFlatCache = -1;
    EXPECT_FALSE(shown->IsFlat()) << "an interpolating switch parent";

    BoneLayer bones;
    MeshLayer* bound = new MeshLayer;
    bones.AddLayer(bound);
    // The point names bone 0 while the skeleton is still empty, so the binding has no effect until
    // the bone is added below.
    bound->fMesh.NewPoint(QV_Vector2(0.0f, 0.0f), 0)->fParent = 0;
    EXPECT_TRUE(bound->IsFlat()) << "no bones yet";
    bones.fSkeleton.AddBone(0);
    bound->fFlatCache = -1;
    EXPECT_FALSE(bound->IsFlat()) << "a bound point under a bone layer";

    MeshLayer keyed;
    keyed.fMesh.NewPoint(QV_Vector2(0.0f, 0.0f), 0)->fAnimPos.SetValue(4, QV_Vector2(1.0f, 0.0f));
    EXPECT_FALSE(keyed.IsFlat()) << "a keyed point";
}

TEST(MeshLayerFlatness, TheCachedAnswerServesOnlyLayersThatAreNotSelected)
{
    KavoDoc doc;
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    EXPECT_TRUE(layer->IsFlat());
    // A keyed point makes the layer no longer flat, but adding it straight to the mesh leaves the
    // stored answer in place. That gap between cache and content is what the two checks below tell
    // apart.
    layer->fMesh.NewPoint(QV_Vector2(0.0f, 0.0f), 0)->fAnimPos.SetValue(4, QV_Vector2(1.0f, 0.0f));
    doc.SetSelLayer(nullptr);
    doc.fSelLayer = nullptr;
    EXPECT_TRUE(layer->IsFlat()) << "the cache answers";
    doc.fSelLayer = layer;
    EXPECT_FALSE(layer->IsFlat()) << "the selected layer works it out again";
}
