/*
 * Exercises scene objects, the camera and the bitmap holder. An object holds a control geometry,
 * owned or borrowed, and a subdivided one built from it; the tests follow how a change marks the
 * object and the current scene, how drawing calls nest around the callbacks, and how silhouettes
 * and creases are found. Declaring a VTScene makes it current, so its place in a test decides
 * which calls see it. An object has to let go of a borrowed geometry before that geometry is
 * destroyed.
 */
#include "vantor/vtobject.h"

#include "platform/brevik/cqb_offscreen.h"
#include "tests/vantor/vantor_fixtures.h"
#include "vantor/vtcamera.h"
#include "vantor/vtframebits.h"
#include "vantor/vtgeom.h"
#include "vantor/vtscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::ExpectIdentity;

void ExpectPoint(const VERTEX& v, const VERTEX& expected, const std::string& what)
{
    test::ExpectNear(v, expected, what, 1e-5f);
}

// A cube geometry in one smoothing group whose edges make no creases.
VTGeom* SmoothCube()
{
    auto* geom = new VTGeom;
    // The faces of a cube meet at 90 degrees, under the 95 set here, so no edge is sharp enough to
    // crease. The caller owns the returned geometry.
    geom->SetCreaseAngle(95);
    test::ReadObjText(*geom, test::CubeObj());
    return geom;
}

TEST(VTObjectTest, NewObjectDefaults)
{
    ASSERT_EQ(VTScene::CurrentScene(), nullptr);
    VTObject object;
    EXPECT_EQ(object.Flags(), 0x2u);
    ExpectIdentity(object.GetTransform(), "transform");
    ExpectIdentity(object.GetBBoxTransform(), "box transform");
    EXPECT_FALSE(object.BoundingBox().Initialized());
    ExpectPoint(object.Origin(), VERTEX{0, 0, 0}, "origin");
    EXPECT_EQ(object.NumSubDivLevels(), 0);
    EXPECT_EQ(object.Geom(), nullptr);
    EXPECT_EQ(object.SubdivGeom(), nullptr);
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(object.PolyDisplayListID(slot), 0u);
        EXPECT_FALSE(object.PolyDisplayListReady(slot));
        EXPECT_EQ(object.LineDisplayListID(slot), 0u);
        EXPECT_FALSE(object.LineDisplayListReady(slot));
    }
    // Smooth lined (Smooth, DrawPolys, DrawWires) over the defaults, inheriting from the scene.
    EXPECT_EQ(object.DefaultMaterial().Flags(), 0x40010u | 0xdu | 0x100000u);
    EXPECT_EQ(object.NumbDrawGeoms(), 2);
}

TEST(VTObjectTest, CopiedGeometryIsOwnedAndGivenOneBorrowed)
{
    VTGeom* source = SmoothCube();
    VTObject object;
    ASSERT_EQ(object.SetGeom(source, true, false), 0);
    VTGeom* clone = object.Geom();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, source);
    EXPECT_EQ(object.SetGeom(source, true, false), 0); // source differs from the clone: cloned again
    EXPECT_NE(object.Geom(), source);
    EXPECT_EQ(object.SetGeom(object.Geom(), true, false), 0); // the held one: nothing
    // With false as the second argument the object stores the caller's pointer itself, and the
    // test stays its owner.
    ASSERT_EQ(object.SetGeom(source, false, false), 0);
    EXPECT_EQ(object.Geom(), source);
    {
        VTObject borrower;
        borrower.SetGeom(source, false, false);
    } // the borrower never frees it (the checker would see the source deleted twice)
    object.SetGeom(nullptr, false, false);
    EXPECT_EQ(object.Geom(), nullptr);
    delete source;
}

TEST(VTObjectTest, ChangesAndFlags)
{
    VTScene scene;
    VTObject object;
    scene.SetChanged(false);
    object.SetPolyDisplayListReady(true, 0);
    object.SetLineDisplayListReady(true, 1);
    // Marking a change withdraws the ready state of both kinds of display list, marks the
    // silhouette dirty and passes the change on to the current scene.
    object.SetChanged(true);
    EXPECT_TRUE(object.Changed());
    EXPECT_TRUE(object.SilhouetteDirty());
    EXPECT_FALSE(object.PolyDisplayListReady(0));
    EXPECT_FALSE(object.LineDisplayListReady(1));
    EXPECT_TRUE(scene.Changed());
    object.SetChanged(false);
    EXPECT_FALSE(object.Changed());
    // Clearing the change leaves the silhouette dirty; ComputeSilhouette is what clears that.
    EXPECT_TRUE(object.SilhouetteDirty());

    scene.SetChanged(false);
    object.SetNumSubDivLevels(0); // the current level
    EXPECT_FALSE(object.Changed());
    EXPECT_FALSE(scene.Changed());
    object.SetNumSubDivLevels(2);
    EXPECT_TRUE(object.Changed());

    object.SetCastsShadow(true);
    object.SetTypeHair(true);
    object.SetIgnoreZBufferEdges(true);
    uint32_t before = object.Flags();
    object.SetIgnoreZBufferEdges(false);
    // Bit 0x20 goes and the rest of the word stays, including the shadow and hair flags set above.
    EXPECT_EQ(object.Flags(), before & ~0x20u);

    // Slots 0 and 1 only.
    object.SetPolyDisplayListID(7, 1);
    object.SetLineDisplayListID(9, 0);
    object.SetPolyDisplayListID(5, 2);
    object.SetLineDisplayListReady(true, -1);
    EXPECT_EQ(object.PolyDisplayListID(1), 7u);
    EXPECT_EQ(object.LineDisplayListID(0), 9u);
    // Reading a slot out of range answers 0 or false, and the writes to slots 2 and -1 above have
    // no effect.
    EXPECT_EQ(object.PolyDisplayListID(2), 0u);
    EXPECT_FALSE(object.LineDisplayListReady(-1));
}

struct ProcCalls {
    int prepared = 0;
    int ended = 0;
    int answer = 0;
};

int Prepare(VTObject*, void* data)
{
    auto* calls = static_cast<ProcCalls*>(data);
    ++calls->prepared;
    return calls->answer;
}

void End(VTObject*, void* data)
{
    ++static_cast<ProcCalls*>(data)->ended;
}

// Nested calls behave as a depth that goes 1, 2, 1, 0: the prepare proc runs on the step from 0 to
// 1 and the end proc on the step from 1 to 0.
TEST(VTObjectTest, NestedDrawingRunsEachProcOnce)
{
    VTObject object;
    ProcCalls calls;
    object.SetPrepareProc(Prepare, &calls);
    object.SetEndProc(End, &calls);
    EXPECT_EQ(object.PrepareForDrawing(), 0);
    EXPECT_EQ(object.PrepareForDrawing(), 0);
    EXPECT_EQ(calls.prepared, 1);
    object.EndDrawing();
    EXPECT_EQ(calls.ended, 0);
    object.EndDrawing();
    EXPECT_EQ(calls.ended, 1);
    object.EndDrawing(); // unbalanced: nothing
    EXPECT_EQ(calls.ended, 1);
    // Had the extra EndDrawing taken the depth below zero, this call would not start a new drawing
    // and the proc would stay silent.
    object.PrepareForDrawing();
    EXPECT_EQ(calls.prepared, 2);
    object.EndDrawing();
}

TEST(VTObjectTest, DrawGeometriesFollowTheScene)
{
    VTGeom* control = SmoothCube();
    VTObject object;
    object.SetGeom(control, false, false);
    EXPECT_EQ(object.DrawGeom(0), nullptr); // no current scene
    EXPECT_EQ(object.DrawGeom(1), nullptr);
    // Index 2 gives the control geometry whatever the scene shows, even without a scene.
    EXPECT_EQ(object.DrawGeom(2), control);
    EXPECT_FALSE(object.ForceLinesOnly(1)); // no subdivided geometry
    object.SetNumSubDivLevels(1);
    ASSERT_EQ(object.RebuildSubDiv(), 0);
    VTGeom* surface = object.SubdivGeom();
    ASSERT_NE(surface, nullptr);
    // Once a subdivided surface exists, the control mesh in slot 1 is reduced to lines, with or
    // without a scene.
    EXPECT_TRUE(object.ForceLinesOnly(1));
    EXPECT_FALSE(object.ForceLinesOnly(0));

    VTScene scene; // shows both
    EXPECT_EQ(object.DrawGeom(0), surface);
    EXPECT_EQ(object.DrawGeom(1), control);
    EXPECT_TRUE(object.ForceLinesOnly(1));
    scene.SetSurfaceVisible(false);
    EXPECT_EQ(object.DrawGeom(0), nullptr);
    EXPECT_FALSE(object.ForceLinesOnly(1)); // only the cage is shown
    scene.SetSurfaceVisible(true);
    scene.SetControlMeshVisible(false);
    EXPECT_EQ(object.DrawGeom(1), nullptr);
    EXPECT_EQ(object.DrawGeom(2), control);
    object.SetGeom(nullptr, false, false);
    delete control;
}

TEST(VTObjectTest, RebuildSubDivLevelByLevel)
{
    VTObject empty;
    empty.SetNumSubDivLevels(1);
    EXPECT_EQ(empty.RebuildSubDiv(), -1);

    VTObject object;
    VTGeom* cube = SmoothCube();
    object.SetGeom(cube, true, false);
    delete cube;
    for (int level : {1, 2, 3}) {
        object.SetNumSubDivLevels(level);
        // Idle does the rebuild that the level change made due, and clears the change.
        object.Idle();
        EXPECT_FALSE(object.Changed());
        ASSERT_NE(object.SubdivGeom(), nullptr);
        // Each level splits a quad into four, so 6 faces give 24, 96 and 384. Entry 0 is a filler
        // that lets level index the array directly.
        const int quads[] = {0, 24, 96, 384};
        EXPECT_EQ(object.SubdivGeom()->NumPolys(), quads[level]) << "level " << level;
    }
    object.SetNumSubDivLevels(0);
    ASSERT_EQ(object.RebuildSubDiv(), 0);
    EXPECT_EQ(object.SubdivGeom(), nullptr);

    VTScene scene;
    auto* g = new VTGeom;
    scene.SetChanged(false);
    // The object takes g over, so the test never deletes it.
    EXPECT_EQ(object.SetSubdivGeom(g), 0);
    EXPECT_TRUE(scene.Changed());
    scene.SetChanged(false);
    EXPECT_EQ(object.SetSubdivGeom(g), 0); // the current one: nothing
    EXPECT_FALSE(scene.Changed());
}

TEST(VTObjectTest, SilhouetteOfACubeSeenFromTheFront)
{
    VTScene scene;
    VTObject object;
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(cube.get());
    object.SetGeom(&geom, false, false);
    float view[4][4];
    MAT_Translate(view, 0, 0, -5); // the eye at (0, 0, 5)
    object.ComputeSilhouette(view);
    std::vector<int> expected;
    // Seen from straight ahead, the front face is turned to the eye and the four sides are turned
    // away, so the outline is the four edges whose ends both have z above 0.
    for (int i = 0; i < geom.EdgeList()->GetEdgeCount(); ++i) {
        const VTEdge& edge = geom.EdgeList()->GetEdge(static_cast<unsigned>(i));
        if (geom.Vertex(edge.VertIndex1())->z > 0 && geom.Vertex(edge.VertIndex2())->z > 0)
            expected.push_back(i);
    }
    ASSERT_EQ(expected.size(), 4u);
    std::vector<int> silhouette(object.SilhouetteEdges().begin(), object.SilhouetteEdges().end());
    EXPECT_EQ(silhouette, expected);
    EXPECT_FALSE(object.SilhouetteDirty());
    // geom is declared after object and is destroyed first, so the object must let go of it here.
    object.SetGeom(nullptr, false, false);
}

TEST(VTObjectTest, CreaseSplitIntoADisplayListIsBracketed)
{
    VTObject none;
    EXPECT_TRUE(none.PrepareCreaseEdgesFromDisplayList(nullptr));

    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(cube.get());
    VTObject object;
    object.SetGeom(&geom, false, false);
    ProcCalls calls;
    object.SetPrepareProc(Prepare, &calls);
    object.SetEndProc(End, &calls);
    EDGELIST list{};
    // The split adds vertices and may move this block, so it has to come from MEM_Alloc and is
    // later freed through list.verts.
    list.verts = static_cast<VERTEX*>(MEM_Alloc(8 * sizeof(VERTEX)));
    EXPECT_TRUE(object.PrepareCreaseEdgesFromDisplayList(&list));
    EXPECT_EQ(calls.prepared, 1);
    EXPECT_EQ(calls.ended, 1);
    EXPECT_GT(geom.NumbCreaseVerts(), 0);
    EXPECT_GE(MEM_Size(list.verts), (8 + geom.NumbCreaseVerts()) * sizeof(VERTEX));

    calls.answer = 1; // the proc refuses: no generation
    EXPECT_TRUE(object.PrepareCreaseEdgesFromDisplayList(&list));
    EXPECT_EQ(calls.prepared, 2);
    EXPECT_EQ(calls.ended, 2);
    // A refusal still returns true and still runs the end proc, but the creases of the earlier
    // split are gone.
    EXPECT_EQ(geom.NumbCreaseVerts(), 0);
    EXPECT_FALSE(geom.EdgesClassified());

    calls.answer = 0; // inside a drawing the procs are not run again
    // The third prepare comes from this outer call; the crease call nests inside it and runs
    // neither proc.
    object.PrepareForDrawing();
    EXPECT_TRUE(object.PrepareCreaseEdgesFromDisplayList(&list));
    EXPECT_EQ(calls.prepared, 3);
    EXPECT_EQ(calls.ended, 2);
    object.EndDrawing();
    MEM_Free(list.verts);
    object.SetGeom(nullptr, false, false);
}

TEST(VTCameraTest, FieldOfViewAndOrthographic)
{
    VTCamera camera;
    // The values fit 2 * atan(0.5 / focal): a focal of 1 gives 53.13 degrees and 0.5 gives 90. A
    // focal of 0 makes the camera orthographic and answers a fixed 90, since the division has no
    // value there.
    EXPECT_NEAR(camera.FOV(), 53.130102f, 1e-4f);
    camera.SetFocal(0.5f);
    EXPECT_NEAR(camera.FOV(), 90.0f, 1e-4f);
    EXPECT_FALSE(camera.IsOrtho());
    camera.SetFocal(0);
    EXPECT_EQ(camera.FOV(), 90.0f);
    EXPECT_TRUE(camera.IsOrtho());
    for (auto matrix : {camera.GetPerspectiveMat(), camera.GetFullCameraMat(), camera.GetWorldMat(),
                        camera.GetInverseViewMat()})
        ExpectIdentity(matrix, "host matrix");
}

TEST(VTCameraTest, ViewTransformFromTheOrbit)
{
    VTCamera camera;
    camera.SetModelDistance(5);
    camera.SetLocalOrigin(1, 2, 3);
    VERTEX origin{0, 0, 0}, at{};
    camera.CalcViewTransform(true);
    MAT_VertTransform(&origin, &at, 1, camera.GetTransform());
    // Transforming the origin reads out the translation: z is 3 - 5 = -2 when negated and 3 + 5 =
    // 8 otherwise.
    ExpectPoint(at, VERTEX{1, 2, -2}, "negated");
    camera.CalcViewTransform(false);
    MAT_VertTransform(&origin, &at, 1, camera.GetTransform());
    ExpectPoint(at, VERTEX{1, 2, 8}, "not negated");
}

TEST(VTCameraTest, ScreenToWorld)
{
    VTCamera camera;
    VERTEX in{1, 2, 3}, out{};
    camera.ScreenToWorld(&in, &out); // the identity to start with
    ExpectPoint(out, in, "fresh camera");
    float m[4][4];
    MAT_Translate(m, 1, 2, 3);
    // The translation takes (0, 0, 0) to (1, 2, 3), so its inverse brings that point back to zero.
    camera.SetFullCameraMat(m);
    camera.ScreenToWorld(&in, &out);
    ExpectPoint(out, VERTEX{0, 0, 0}, "inverse of the full camera matrix");
    camera.ScreenToWorld(&in, nullptr);

    MAT_Translate(m, 4, 5, 6);
    camera.SetWorldMat(m);
    camera.SetFocal(0);
    // An orthographic camera does not need the input point, so null is accepted for it.
    camera.ScreenToWorld(nullptr, &out);
    ExpectPoint(out, VERTEX{4, 5, 6}, "orthographic: the world matrix's origin");

    VERTEX focal{7, 8, 9};
    camera.GetFocalPoint(focal);
    ExpectPoint(focal, VERTEX{7, 8, 9}, "focal point");
}

TEST(VTFrameBitsTest, HoldsOneBitmapAtATime)
{
    VTFrameBits bits;
    EXPECT_EQ(bits.BitMap(), nullptr);
    CQB_Offscreen* first = bits.AllocateBitMap(4, 4, 32, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 4u);
    CQB_Offscreen* second = bits.AllocateBitMap(8, 2, 32, 1, 2); // the first is freed (leak checker)
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(bits.BitMap(), second);
    EXPECT_EQ(second->GetSecondByte(), 2);
    // Passing the held bitmap must not delete it, as the holder would then keep a dead pointer.
    bits.SetBitMap(second); // the same one: kept
    EXPECT_EQ(bits.BitMap()->GetHeight(), 2u);
    // SetBitMap takes ownership of the new bitmap, and second must not be used after this.
    bits.SetBitMap(new CQB_Offscreen(1, 1, 8, 0, 0)); // the held one is deleted
    EXPECT_EQ(bits.BitMap()->GetWidth(), 1u);
    bits.FreeBitMap();
    EXPECT_EQ(bits.BitMap(), nullptr);
    bits.SetBitMap(new CQB_Offscreen(2, 2, 8, 0, 0)); // the destructor deletes it
}

} // namespace
