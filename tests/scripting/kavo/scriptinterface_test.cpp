// The script interface on its own: what a new one holds, the grid, the cached counts, keys of
// selected points under bones, bone point selection, folder listings and side documents.
#include "scripting/kavo/scriptinterface.h"

#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

// Each test gets its own empty document in fDoc, while the grid settings live in KavoGlobals and
// outlast a test. The tests set up the document, the current layer and the grid first and build a
// ScriptInterface afterwards, because the interface takes these in when it is constructed.
class ScriptInterfaceTest : public ::testing::Test {
protected:
    // The globals are shared by the whole process, so the values a test changed must be put back
    // here. The grid size tests use the size of 20 without setting it themselves.
    void TearDown() override
    {
        KavoGlobals::GridOn = false;
        KavoGlobals::GridSnapping = true;
        KavoGlobals::GridSize = 20;
    }

    // A vector layer made current at the top level.
    MeshLayer* CurrentVectorLayer()
    {
        auto* layer = new MeshLayer;
        fDoc.AddLayer(layer);
        // Selecting the layer has to come before the interface is built, since the interface picks
        // its layer up from the document at construction.
        fDoc.SetSelLayer(layer);
        return layer;
    }

    KavoDoc fDoc;
};

} // namespace

TEST_F(ScriptInterfaceTest, ANewInterfaceTakesTheDocumentsFrameLayerAndGrid)
{
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    auto* layer = new MeshLayer;
    group->AddLayer(layer);
    group->SetTimingOffset(4);
    layer->SetTimingOffset(3);
    fDoc.fCurFrame = 12;
    fDoc.SetSelLayer(layer);
    KavoGlobals::GridOn = true;
    KavoGlobals::GridSnapping = true;

    ScriptInterface si(&fDoc, nullptr);
    EXPECT_EQ(si.fFrame, 12);
    // The layer's frame adds the timing offsets of the layer and of the group around it to the
    // document's frame: 12 + 4 + 3 = 19.
    EXPECT_EQ(si.fLayerFrame, 19);
    EXPECT_EQ(si.fLayer, layer);
    EXPECT_EQ(si.fDoc, &fDoc);
    EXPECT_TRUE(si.fGridOn);
    EXPECT_FLOAT_EQ(si.fGridSize, 20.0f / 243.0f);
    // A count of -1 means not counted yet, which keeps it apart from a real count of 0.
    for (int32_t count : si.fCounts)
        EXPECT_EQ(count, -1);
    EXPECT_EQ(si.fAudioLayers.CountItems(), 0);
    EXPECT_EQ(si.fListing, nullptr);
}

TEST_F(ScriptInterfaceTest, TheGridIsOnOnlyWhenShownAndSnappedTo)
{
    struct Case {
        bool shown;
        bool snapping;
        bool on;
    };
    for (const Case& c : { Case { true, true, true }, Case { true, false, false }, Case { false, true, false } }) {
        KavoGlobals::GridOn = c.shown;
        KavoGlobals::GridSnapping = c.snapping;
        // The interface is built inside the loop, after the globals have been set, so that each
        // case sees its own pair of flags.
        EXPECT_EQ(ScriptInterface(&fDoc, nullptr).fGridOn, c.on) << c.shown << c.snapping;
    }
}

TEST_F(ScriptInterfaceTest, TheGridSizeIsInDocumentUnitsEvenForTinyDocuments)
{
    struct Case {
        int32_t height;
        float gridSize;
    };
    // Half the height in integers: 487 halves to 243; 1 and 0 would halve to nothing.
    for (const Case& c : { Case { 486, 20.0f / 243.0f }, Case { 487, 20.0f / 243.0f }, Case { 2, 20.0f },
                           Case { 1, 20.0f }, Case { 0, 20.0f } }) {
        fDoc.fHeight = c.height;
        // The size is the global 20 divided by half the height, with that half held to at least 1.
        // A height of 2 gives 20 / 1, and heights 1 and 0 give the same 20 instead of dividing by
        // zero.
        const float size = ScriptInterface(&fDoc, nullptr).fGridSize;
        EXPECT_FLOAT_EQ(size, c.gridSize) << c.height;
        EXPECT_TRUE(std::isfinite(size));
    }
}

TEST_F(ScriptInterfaceTest, SnappingRoundsHalvesAwayFromZeroWhateverGridOnSays)
{
    ScriptInterface si(&fDoc, nullptr);
    // Snapping works even with the flag off, so a caller that wants to respect the grid setting
    // has to test fGridOn itself.
    si.fGridOn = false;
    si.fGridSize = 0.5f;
    struct Case {
        QV_Vector2 in;
        QV_Vector2 out;
    };
    // With a step of 0.5, 0.25 is half a step and goes out to 0.5, and -0.25 goes to -0.5;
    // rounding halves to even would give 0 for both. 0.74 is 1.48 steps and goes back to 0.5,
    // while 1.3 is 2.6 steps and goes up to 1.5.
    for (const Case& c : { Case { { 0.25f, -0.25f }, { 0.5f, -0.5f } }, Case { { 0.7f, -0.7f }, { 0.5f, -0.5f } },
                           Case { { 0.74f, 1.3f }, { 0.5f, 1.5f } } }) {
        QV_Vector2 v = c.in;
        si.SnapToGrid(v);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
    }
    // A step of zero leaves the point as it was, since dividing by it would give no usable number.
    si.fGridSize = 0.0f;
    QV_Vector2 unchanged(0.3f, -0.7f);
    si.SnapToGrid(unchanged);
    EXPECT_FLOAT_EQ(unchanged.x, 0.3f);
    EXPECT_FLOAT_EQ(unchanged.y, -0.7f);
}

TEST_F(ScriptInterfaceTest, EdgeCountsFollowClosedAndOpenCurves)
{
    MeshLayer* layer = CurrentVectorLayer();
    K_Mesh& mesh = layer->Mesh();
    test::MakeCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } }, true);
    test::MakeCurve(mesh, { { 3, 0 }, { 4, 0 }, { 4, 1 } }, false);
    // The mesh numbers its points across curves in the order they were made, so 0 to 2 belong to
    // the closed curve and 3 to 5 to the open one.
    for (int32_t i = 0; i < 6; ++i)
        mesh.GetPoint(i)->fSelected = i < 3;

    ScriptInterface si(&fDoc, nullptr);
    EXPECT_EQ(si.CountSelectedEdges(), 3) << "the closed curve's three segments";
    // A closed curve has as many segments as points and an open one has one fewer: 3 + 2 = 5.
    EXPECT_EQ(si.CountEdges(), 5);
    EXPECT_EQ(si.CountPoints(), 6);
    EXPECT_EQ(si.CountCurves(), 2);
    EXPECT_EQ(si.CountSelectedCurves(), 1);
    EXPECT_EQ(si.CountSelectedPoints(), 3);

    for (int32_t i = 0; i < 6; ++i)
        mesh.GetPoint(i)->fSelected = i >= 3;
    EXPECT_EQ(si.CountSelectedEdges(), 3) << "cached until asked to recount";
    EXPECT_EQ(si.CountSelectedEdges(true), 2) << "the open curve's two segments";
    EXPECT_EQ(si.CountSelectedPoints(), 3);
    EXPECT_EQ(si.CountSelectedPoints(true), 3);
}

TEST_F(ScriptInterfaceTest, CountsAreCachedUntilARecountIsAsked)
{
    MeshLayer* layer = CurrentVectorLayer();
    K_Mesh& mesh = layer->Mesh();
    test::MakeCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } }, true);
    ScriptInterface si(&fDoc, nullptr);
    EXPECT_EQ(si.CountShapes(), 0);
    EXPECT_EQ(si.CountSelectedShapes(), 0);
    K_Shape* shape = new K_Shape(0);
    shape->fSelected = true;
    // The shape goes in after both shape counts have been taken, so the zeros below can only come
    // from the cache.
    mesh.AddShape(shape);
    EXPECT_EQ(si.CountShapes(), 0) << "no argument: never counts again";
    EXPECT_EQ(si.CountSelectedShapes(), 0);
    EXPECT_EQ(si.CountSelectedShapes(true), 1);
    // A new interface starts with nothing cached and therefore sees the added shape.
    EXPECT_EQ(ScriptInterface(&fDoc, nullptr).CountShapes(), 1);
}

TEST_F(ScriptInterfaceTest, BonesAreCountedForBoneAndSwitchLayersOnly)
{
    auto* bones = new BoneLayer;
    fDoc.AddLayer(bones);
    test::MakeChain(*bones->Skeleton(), 3);
    bones->Skeleton()->GetBone(1)->fSelected = true;
    fDoc.SetSelLayer(bones);
    ScriptInterface si(&fDoc, nullptr);
    EXPECT_EQ(si.CountBones(), 3);
    EXPECT_EQ(si.CountSelectedBones(), 1);
    EXPECT_EQ(si.CountPoints(), 0) << "points need a vector layer";

    MeshLayer* vector = CurrentVectorLayer();
    test::MakeCurve(vector->Mesh(), { { 0, 0 }, { 1, 0 } }, false);
    // The first interface was built while the bone layer was current, so a second one is needed to
    // count on the vector layer.
    ScriptInterface onVector(&fDoc, nullptr);
    EXPECT_EQ(onVector.CountBones(), 0);
    EXPECT_EQ(onVector.CountSelectedBones(), 0);
    // Without a document there is no layer to count on, and the result is 0.
    EXPECT_EQ(ScriptInterface(nullptr, nullptr).CountPoints(), 0);
}

namespace {

// A vector layer inside a bone layer whose one bone has moved one unit right of its rest place.
class BoundPointsTest : public ScriptInterfaceTest {
protected:
    void SetUp() override
    {
        fBones = new BoneLayer;
        fDoc.AddLayer(fBones);
        test::PlaceBone(*fBones->Skeleton(), -1, QV_Vector2(0, 0), 0.0f);
        // The bone is moved only after it has been placed at the origin, so its current place and
        // its rest place differ by (1, 0). The expected keys below rest on this difference.
        fBones->Skeleton()->GetBone(0)->fPos = QV_Vector2(1, 0);
        fLayer = new MeshLayer;
        // The vector layer has to sit inside the bone layer, because the points' fParent values
        // refer to that layer's skeleton.
        fBones->AddLayer(fLayer);
        test::MakeCurve(fLayer->Mesh(), { { 3, 0 }, { 3, 1 }, { 3, 2 } }, false);
        for (int32_t i = 0; i < 3; ++i)
            Point(i)->fSelected = true;
        // The three points cover the three kinds of binding: 0 is the index of a bone, -2 is
        // flexible binding, worked out through FlexiPointMatrix, and -1 is no bone.
        Point(0)->fParent = 0;
        Point(1)->fParent = -2;
        Point(2)->fParent = -1;
        fDoc.SetSelLayer(fLayer);
    }

    K_Point* Point(int32_t i) { return fLayer->Mesh().GetPoint(i); }
    // The key the point's channel holds at the frame, not what the channel interpolates.
    QV_Vector2 KeyAt(int32_t i, int32_t frame)
    {
        EXPECT_TRUE(Point(i)->fAnimPos.HasKey(frame)) << "point " << i << " frame " << frame;
        return Point(i)->fAnimPos.GetValue(frame);
    }

    BoneLayer* fBones = nullptr;
    MeshLayer* fLayer = nullptr;
};

} // namespace

TEST_F(BoundPointsTest, KeysGoToTheLayersFrameWithBoundPointsCarriedBackThroughTheirBones)
{
    fLayer->SetTimingOffset(10);
    for (int32_t i = 0; i < 3; ++i)
        Point(i)->fPos = QV_Vector2(3, static_cast<float>(i));
    K_Skeleton& skeleton = *fBones->Skeleton();
    // The bone matrices must be brought up to date before fPtMatrix or FlexiPointMatrix is used.
    // The check that follows confirms that the bone carries the origin to (1, 0).
    skeleton.UpdateBoneMatrix(-1);
    test::ExpectPoint(test::Apply(skeleton.GetBone(0)->fPtMatrix, 0, 0), 1, 0);
    QV_Matrix flexible;
    // The flexible matrix depends on where the point rests, so it is built from the key at frame 0
    // and then inverted to take the shown place (3, 1) back to the value to be keyed.
    QV_Vector2 rest = Point(1)->fAnimPos.GetValue(0);
    skeleton.FlexiPointMatrix(flexible, rest.x, rest.y);
    flexible.Invert();
    const QV_Vector2 flexibleExpected = test::Apply(flexible, 3, 1);

    ScriptInterface si(&fDoc, nullptr);
    si.AddPointKeyframe(5);
    // The frame passed in is the document's, and the layer's offset of 10 turns 5 into 15. The
    // point is shown at (3, 0) and its bone adds (1, 0), so the key must hold (2, 0) for the point
    // to stay where it is seen.
    test::ExpectPoint(KeyAt(0, 15), 2, 0);
    test::ExpectPoint(KeyAt(1, 15), flexibleExpected.x, flexibleExpected.y);
    test::ExpectPoint(KeyAt(2, 15), 3, 2);
    EXPECT_FALSE(Point(0)->fAnimPos.HasKey(5));
}

TEST_F(BoundPointsTest, AtFrameZeroAndForALayerBoundAsAWholePointsKeepTheirPlaces)
{
    for (int32_t i = 0; i < 3; ++i)
        Point(i)->fPos = QV_Vector2(4, static_cast<float>(i));
    // At frame 0 the shown place is stored as it is, so the bound point is keyed at 4 and not at
    // 3.
    ScriptInterface(&fDoc, nullptr).AddPointKeyframe(0);
    test::ExpectPoint(KeyAt(0, 0), 4, 0);

    // Once the layer as a whole follows a bone, the point's own binding is no longer undone: the
    // key is 5, not 4.
    fLayer->SetLayerParentBone(0);
    Point(0)->fPos = QV_Vector2(5, 0);
    ScriptInterface(&fDoc, nullptr).AddPointKeyframe(3);
    test::ExpectPoint(KeyAt(0, 3), 5, 0);
}

// A script's DeleteBone with keepSlot leaves the slot empty and the points bound to it as they
// were; such a point is keyed where it is shown, as one bound to no bone.
TEST_F(BoundPointsTest, APointBoundToAnEmptySlotIsKeyedWhereItIsShown)
{
    K_Skeleton& skeleton = *fBones->Skeleton();
    test::PlaceBone(skeleton, -1, QV_Vector2(0, 2), 0.0f);
    Point(2)->fParent = 1;
    Point(2)->fPos = QV_Vector2(4, 2);
    skeleton.DeleteBone(1, true);
    // The rest of the test needs the slot to be there but empty, so it stops here otherwise.
    ASSERT_EQ(skeleton.GetBone(1), nullptr);
    ScriptInterface(&fDoc, nullptr).AddPointKeyframe(5);
    test::ExpectPoint(KeyAt(2, 5), 4, 2);
    // Keeping the slot leaves bone 0 and its binding alone, so this point is still carried back
    // from 3 to 2.
    test::ExpectPoint(KeyAt(0, 5), 2, 0);
}

TEST_F(BoundPointsTest, OnlySelectedPointsOfAVectorLayerAreKeyed)
{
    Point(2)->fSelected = false;
    ScriptInterface(&fDoc, nullptr).AddPointKeyframe(7);
    EXPECT_TRUE(Point(0)->fAnimPos.HasKey(7));
    EXPECT_FALSE(Point(2)->fAnimPos.HasKey(7));

    // Point 0 is still selected, but with the bone layer current no key is added.
    fDoc.SetSelLayer(fBones);
    ScriptInterface(&fDoc, nullptr).AddPointKeyframe(8);
    EXPECT_FALSE(Point(0)->fAnimPos.HasKey(8));
}

TEST_F(BoundPointsTest, TheSelectedBoneSelectsExactlyItsPoints)
{
    K_Skeleton& skeleton = *fBones->Skeleton();
    test::PlaceBone(skeleton, -1, QV_Vector2(0, 2), 0.0f);
    Point(1)->fParent = 1;
    Point(2)->fSelected = true;
    skeleton.GetBone(1)->fSelected = true;
    // SetUp left all three points selected, so the call has to clear points 0 and 2 as well as
    // keep the one bound to bone 1.
    ScriptInterface(&fDoc, nullptr).UpdateBonePointSelection();
    EXPECT_FALSE(Point(0)->fSelected);
    EXPECT_TRUE(Point(1)->fSelected);
    EXPECT_FALSE(Point(2)->fSelected);

    auto* shape = new K_Shape(0);
    shape->fSelected = true;
    fLayer->Mesh().AddShape(shape);
    // With no bone selected, the update clears the selection of points and of shapes too.
    skeleton.SelectNone();
    ScriptInterface(&fDoc, nullptr).UpdateBonePointSelection();
    EXPECT_FALSE(Point(1)->fSelected);
    EXPECT_FALSE(shape->fSelected);
}

TEST_F(ScriptInterfaceTest, AListingGivesEveryEntryThenNilForGood)
{
    test::TempFolder folder("velmo_listing");
    test::WriteFile(folder.Join("a.lua"), "");
    test::WriteFile(folder.Join("b.png"), "");
    // A subfolder is listed by name like a file. It stays empty, which the later listing of it
    // relies on.
    std::filesystem::create_directory(folder.Join("sub"));
    ScriptInterface si(&fDoc, nullptr);
    EXPECT_EQ(si.GetNextFile(), nullptr) << "no listing begun";
    si.BeginFileListing(folder.Path().c_str());
    std::set<std::string> names;
    // The names are gathered in a set so that the test does not depend on the order in which the
    // file system gives them.
    while (const char* name = si.GetNextFile())
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string> { "a.lua", "b.png", "sub" }));
    EXPECT_EQ(si.GetNextFile(), nullptr);
    // Reaching the end also lets go of the listing itself, so further calls keep returning null
    // until a new one is begun.
    EXPECT_EQ(si.fListing, nullptr);

    // A listing begun again replaces an unfinished one.
    si.BeginFileListing(folder.Path().c_str());
    ASSERT_NE(si.GetNextFile(), nullptr);
    // Entries of the first folder are still unread here. Getting null from the empty subfolder
    // shows that none of them carry over.
    si.BeginFileListing(folder.Join("sub").c_str());
    EXPECT_EQ(si.GetNextFile(), nullptr);
    si.BeginFileListing(folder.Join("missing").c_str());
    EXPECT_EQ(si.GetNextFile(), nullptr);
    si.BeginFileListing(folder.Path().c_str());
    EXPECT_NE(si.GetNextFile(), nullptr) << "an unfinished listing dies with the interface";
}

TEST_F(ScriptInterfaceTest, LoadingADocumentNamesItAfterItsFileAndRefusesBrokenOnes)
{
    test::TempFolder folder("velmo_loaddoc");
    const std::string good = folder.Join("Walk Cycle.velm");
    fDoc.fWidth = 320;
    // Save is given no path below, so the document's own path must be set first to decide where
    // the file goes.
    fDoc.SetPath(good.c_str());
    ASSERT_EQ(fDoc.Save(nullptr), 0);

    // Loading needs no current document, so the interface is built without one.
    ScriptInterface si(nullptr, nullptr);
    KavoDoc* loaded = si.LoadDocument(good.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->Path().Buffer(), good.c_str());
    EXPECT_STREQ(loaded->Name().Buffer(), "Walk Cycle.velm");
    EXPECT_EQ(loaded->fWidth, 320);
    // A loaded document belongs to the caller, who hands it back through DestroyDocument.
    si.DestroyDocument(loaded);

    const std::string broken = folder.Join("broken.velm");
    // The first lines are a header, and the unknown keyword after them is enough to have the whole
    // file refused with null, not loaded in part.
    test::WriteFile(broken, "application/x-vnd.qv_kavodoc\nversion 32\nno_such_keyword 1\n");
    EXPECT_EQ(si.LoadDocument(broken.c_str()), nullptr);
    EXPECT_EQ(si.LoadDocument(folder.Join("missing.velm").c_str()), nullptr);
    EXPECT_EQ(si.LoadDocument(nullptr), nullptr);
}
