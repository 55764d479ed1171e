// The main layer's Draw and Bone commands: grid snapping, widths, curvatures, the order and
// visibility of shapes, the keys Freeze Points and Freeze Pose write and what the resets bring
// back, and the bone bindings of points and layers.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_kavo/geometry/k_curve.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"

namespace {

using test::CommandDocument;
using test::MainLayerCommands;
using test::Same;

// The shapes by the number of their edges and their first edge, bottom first, as text.
std::string ShapeOrder(K_Mesh& mesh)
{
    // Each shape is written as the curve index of its first edge, then the segment index, then a
    // space, so an edge on segment 2 of curve 0 reads "02 ". Shapes that share a first edge, such
    // as 0 and 2 in the fixture, read alike, and an expected string must end with a space.
    std::string order;
    for (int32_t i = 0; i < mesh.GetNumShapes(); ++i) {
        int32_t curve = -1;
        int32_t segment = -1;
        mesh.GetShape(i)->GetEdge(0, curve, segment);
        order += std::to_string(curve) + std::to_string(segment) + " ";
    }
    return order;
}

// Moves are checked by comparing the whole order, so a shape that shifts by accident shows up too.
// With several shapes selected only the topmost one moves: 3156 and 3157 take it one place up or
// down, 3158 and 3159 to the top or the bottom.
TEST_F(MainLayerCommands, TheShapeOrderCommandsMoveTheTopSelectedShape)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Mesh& mesh = fixture.Mesh();
        // Bottom to top: shape 0 (00), 1 (10), 2 (00), 3 (02).
        ASSERT_EQ(ShapeOrder(mesh), "00 10 00 02 ");
        // In the first row shapes 0 and 1 are selected; shape 1, the "10", swaps with shape 2
        // above it and gives "00 00 10 02 ", while shape 0 stays. In the fourth row shape 3 goes
        // below all the others and shape 2 keeps its place among the rest. The levels column is
        // the number of undo steps expected.
        const struct {
            int32_t what;
            std::vector<int32_t> selected;
            const char* order;
            int32_t levels;
        } cases[] = {
            { 3156, { 0, 1 }, "00 00 10 02 ", 1 },
            { 3157, { 1 }, "10 00 00 02 ", 1 },
            { 3158, { 0, 1 }, "00 00 02 10 ", 1 },
            { 3159, { 2, 3 }, "02 00 10 00 ", 1 },
            // Already at the bottom or the top, or nothing selected: nothing happens.
            { 3157, { 0 }, "00 10 00 02 ", 0 },
            { 3159, { 0 }, "00 10 00 02 ", 0 },
            { 3156, { 3 }, "00 10 00 02 ", 0 },
            { 3158, {}, "00 10 00 02 ", 0 },
        };
        for (const auto& c : cases) {
            // The trace names -1 for a row without a selection, since reading the first element of
            // an empty vector would be undefined.
            SCOPED_TRACE(std::to_string(c.what) + " from " + std::to_string(c.selected.empty() ? -1 : c.selected[0]));
            // Each row starts from a new document, because a move changes the order the next row
            // would begin with and raises the undo level.
            CommandDocument fresh;
            layer.SetDocument(&fresh.doc);
            for (int32_t i : c.selected)
                fresh.Mesh().GetShape(i)->fSelected = true;
            Command(layer, c.what);
            EXPECT_EQ(ShapeOrder(fresh.Mesh()), c.order);
            // A command that finds nothing to move must not leave an undo step behind, so the
            // level stays 0 in the last four rows.
            EXPECT_EQ(fresh.doc.fUndoLevel, c.levels);
            // The layer holds a pointer to the document in this loop body, so it goes back to the
            // fixture's document before the local one is destroyed. The checks above are EXPECTs,
            // which do not return early, so this line is reached even when one fails.
            layer.SetDocument(&fixture.doc);
        }
        (void)mesh;
    });
}

TEST_F(MainLayerCommands, HideShowAndTheCurvatureAndWidthCommandsChangeOnlyWhatIsSelected)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Mesh& mesh = fixture.Mesh();
        mesh.GetShape(1)->fSelected = true;
        mesh.GetShape(3)->fSelected = true;
        Command(layer, 3161);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(mesh.GetShape(i)->fHidden, i == 1 || i == 3) << i;
        // Shapes 1 and 3 are still selected here, so showing them again leaves no hidden shape.
        Command(layer, 3162);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_FALSE(mesh.GetShape(i)->fHidden) << i;

        // Peak and Smooth key the curvature of the selected points at the current frame.
        fixture.SelectPoints({ 4, 5 });
        // Frame 8 is away from frame 0, so a curvature key written by the command can be told
        // apart from the one a channel starts with.
        fixture.doc.SetCurFrame(8);
        // Curve 1 is made of mesh points 4, 5 and 6, which the curve itself numbers 0, 1 and 2.
        // The selected points 4 and 5 are therefore its points 0 and 1, and point 2 must stay
        // without a key.
        K_Curve* open = mesh.GetCurve(1);
        Command(layer, 3154);
        EXPECT_FLOAT_EQ(open->GetCurvature(0, 8), 0.001f);
        EXPECT_FLOAT_EQ(open->GetCurvature(1, 8), 0.001f);
        EXPECT_TRUE(open->GetCurvature(1)->HasKey(8));
        EXPECT_FALSE(open->GetCurvature(2)->HasKey(8));
        Command(layer, 3155);
        EXPECT_FLOAT_EQ(open->GetCurvature(1, 8), 0.3f);

        // The width: -1 at frame 0, the frame-0 width elsewhere, as a plain key.
        K_Point& point = *mesh.GetPoint(4);
        // With the flag on, the command has to put it aside to write a plain value and then
        // restore it. The frame-0 width of 0.25 must replace the 0.75 at frame 8.
        point.fWidth.SetWidthFlag(true);
        point.fWidth.SetValue(0, 0.25f);
        point.fWidth.SetValue(8, 0.75f);
        Command(layer, 3152);
        EXPECT_FLOAT_EQ(point.fWidth.GetValue(8), 0.25f);
        EXPECT_TRUE(point.fWidth.WidthFlag()) << "the flag comes back";
        fixture.doc.SetCurFrame(0);
        Command(layer, 3152);
        // The flag is taken off before reading, so that the -1 is compared as the plain value of
        // the key.
        point.fWidth.SetWidthFlag(false);
        EXPECT_FLOAT_EQ(point.fWidth.GetValue(0), -1.0f);
        EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fWidth.GetValue(0), -1.0f) << "unselected, left as it was";
        // Point 0 has a width of -1 at frame 0 anyway, so the value alone would not reveal a stray
        // write. A single key shows that the run at frame 8 added none.
        EXPECT_EQ(mesh.GetPoint(0)->fWidth.CountKeys(), 1);
    });
}

TEST_F(MainLayerCommands, GridSnappingKeysTheSelectedPointsOnlyWithTheGridShown)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Mesh& mesh = fixture.Mesh();
        fixture.SelectPoints({ 1 });
        // The position is written at frame 0 and the command runs at frame 5, so snapping has to
        // create a new key instead of changing the existing one.
        mesh.GetPoint(1)->SetPos(QV_Vector2(1.013f, 0.004f), 0);
        fixture.doc.SetCurFrame(5);
        // The grid switch is global, so both halves of the test set it themselves. With the grid
        // hidden the command must end before it opens an undo step.
        KavoGlobals::GridOn = false;
        Command(layer, 3151);
        EXPECT_EQ(fixture.doc.fUndoLevel, 0);
        EXPECT_FALSE(mesh.GetPoint(1)->fAnimPos.HasKey(5));
        KavoGlobals::GridOn = true;
        Command(layer, 3151);
        EXPECT_EQ(fixture.doc.fUndoLevel, 1);
        EXPECT_TRUE(mesh.GetPoint(1)->fAnimPos.HasKey(5));
        EXPECT_FALSE(mesh.GetPoint(2)->fAnimPos.HasKey(5));
        const QV_Vector2 snapped = mesh.GetPoint(1)->fAnimPos.GetValue(5);
        // This proves only that the point left its old place; the spacing of the grid is not
        // checked.
        EXPECT_FALSE(Same(snapped, QV_Vector2(1.013f, 0.004f))) << "on the grid";
    });
}

// A channel counts as animated once it has a key besides the one at frame 0. Freezing writes such
// a channel at the current frame and leaves the constant ones alone, except for positions, which
// are keyed on every point.
TEST_F(MainLayerCommands, FreezePointsKeysPositionsAndTheAnimatedWidthsAndCurvaturesAwayFromFrameZero)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Mesh& mesh = fixture.Mesh();
        // The second key at frame 20 makes the width of point 2 and the curvature of point 3 on
        // curve 0 animated. Frame 12, used below, lies between their two keys.
        mesh.GetPoint(2)->fWidth.SetValue(20, 0.5f);
        mesh.GetCurve(0)->GetCurvature(3)->SetValue(20, 0.9f);
        fixture.doc.SetCurFrame(0);
        Command(layer, 3163);
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            EXPECT_EQ(mesh.GetPoint(i)->fAnimPos.CountKeys(), 1) << "nothing at frame 0";

        fixture.doc.SetCurFrame(12);
        Command(layer, 3163);
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
            EXPECT_TRUE(mesh.GetPoint(i)->fAnimPos.HasKey(12)) << i;
            // Only point 2 has an animated width. A key on the others would turn a constant width
            // into an animated one.
            EXPECT_EQ(mesh.GetPoint(i)->fWidth.HasKey(12), i == 2) << i;
        }
        for (int32_t p = 0; p < 4; ++p)
            EXPECT_EQ(mesh.GetCurve(0)->GetCurvature(p)->HasKey(12), p == 3) << p;
        // The second curve has no animated curvature, so its first point stands for the case where
        // the command must pass a curve by.
        EXPECT_FALSE(mesh.GetCurve(1)->GetCurvature(0)->HasKey(12));
    });
}

TEST_F(MainLayerCommands, ResetPointsBringsTheSelectedOrAllPointsBackToFrameZero)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Mesh& mesh = fixture.Mesh();
        fixture.doc.SetCurFrame(6);
        // Every point is moved to the same place at frame 6, away from its frame-0 position, so an
        // untouched point can be told from a reset one.
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            mesh.GetPoint(i)->SetPos(QV_Vector2(9.0f, 9.0f), 6);
        fixture.SelectPoints({ 2 });
        Command(layer, 3164);
        // After 3164 the positions at frames 6 and 0 agree for the selected point 2 and differ for
        // the rest, which still sit at (9, 9).
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            EXPECT_EQ(Same(mesh.GetPoint(i)->fAnimPos.GetValue(6), mesh.GetPoint(i)->fAnimPos.GetValue(0)), i == 2) << i;
        // The selection is still point 2 alone, so bringing back the others shows that 3165
        // ignores it.
        Command(layer, 3165);
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            EXPECT_TRUE(Same(mesh.GetPoint(i)->fAnimPos.GetValue(6), mesh.GetPoint(i)->fAnimPos.GetValue(0))) << i;
    });
}

TEST_F(MainLayerCommands, ReleaseAndFlexiBindSetTheBindingsAndDeselectTheParentBones)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Mesh& mesh = fixture.Mesh();
        // All points start bound to bone 1, so a point the command should not touch can be
        // recognised by its unchanged 1.
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            mesh.GetPoint(i)->fParent = 1;
        fixture.SelectPoints({ 0, 4 });
        // A parent of 0 or more is a bone index; -1 is what 3170 writes to release a point and -2
        // what 3172 writes for a flexible binding. Points 0 and 4 lie on different curves, and in
        // the second round they change from -1 to -2.
        for (const auto& c : { std::make_pair(3170, -1), std::make_pair(3172, -2) }) {
            // The command deselects the bone, so it is selected again in each round.
            fixture.Skeleton().GetBone(2)->fSelected = true;
            Command(layer, c.first);
            for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
                EXPECT_EQ(mesh.GetPoint(i)->fParent, i == 0 || i == 4 ? c.second : 1) << c.first << " " << i;
            EXPECT_FALSE(fixture.Skeleton().GetBone(2)->fSelected);
        }
        for (const auto& c : { std::make_pair(3173, -1), std::make_pair(3174, -2) }) {
            // The layer is bound to bone 2 again before each command; otherwise the second round
            // would start from the -1 of the first.
            fixture.vector->SetLayerParentBone(2);
            Command(layer, c.first);
            EXPECT_EQ(fixture.vector->LayerParentBone(), c.second);
        }
        // A layer whose parent has no skeleton keeps its points as they are.
        fixture.doc.SetSelLayer(fixture.group);
        // The commands above may already have raised the undo level, so it is compared with its
        // value just before this command and not with 0.
        const int32_t levels = fixture.doc.fUndoLevel;
        Command(layer, 3170);
        EXPECT_EQ(fixture.doc.fUndoLevel, levels);

        // This option is global and may start either way, so the test checks that the command
        // inverts it.
        const bool hidden = KavoGlobals::HideControlledBones;
        Command(layer, 3175);
        EXPECT_EQ(KavoGlobals::HideControlledBones, !hidden);
    });
}

TEST_F(MainLayerCommands, FreezePoseKeysEveryAngleAndTheAnimatedPositionsAndScalesOnABoneLayer)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Skeleton& skeleton = fixture.Skeleton();
        // Bone 1 gets an animated position and bone 2 an animated scale, while bone 0 keeps single
        // keys. This way each rule below has a bone that meets it and others that do not.
        skeleton.GetBone(1)->fAnimPos.SetValue(30, QV_Vector2(2.0f, 0.0f));
        skeleton.GetBone(2)->fAnimScale.SetValue(30, 2.0f);
        fixture.doc.SetSelLayer(fixture.bones);
        fixture.doc.SetCurFrame(0);
        Command(layer, 3177);
        EXPECT_EQ(skeleton.GetBone(0)->fAnimAngle.CountKeys(), 1) << "nothing at frame 0";

        fixture.doc.SetCurFrame(12);
        Command(layer, 3177);
        for (int32_t i = 0; i < 3; ++i) {
            K_Bone& bone = *skeleton.GetBone(i);
            // Angles are keyed on all three bones although none of them was animated; positions
            // and scales follow only where a second key exists.
            EXPECT_TRUE(bone.fAnimAngle.HasKey(12)) << i;
            EXPECT_EQ(bone.fAnimPos.HasKey(12), i == 1) << i;
            EXPECT_EQ(bone.fAnimScale.HasKey(12), i == 2) << i;
        }
        // Not on a vector layer.
        fixture.doc.SetSelLayer(fixture.vector);
        Command(layer, 3177);
        // The frame is still 12, so a command that wrongly froze the points would have given this
        // one a second key.
        EXPECT_EQ(fixture.Mesh().GetPoint(0)->fAnimPos.CountKeys(), 1);
    });
}

// A script's DeleteBone with keepSlot leaves an empty slot in the skeleton until the next plain
// deletion; the pose commands pass it.
TEST_F(MainLayerCommands, FreezePoseAndResetBonesPassAnEmptySlot)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Skeleton& skeleton = fixture.Skeleton();
        // Slot 1 is now null while bone 2 keeps its index, so a loop over GetNumBones has to test
        // each pointer before using it.
        skeleton.DeleteBone(1, true);
        ASSERT_EQ(skeleton.GetBone(1), nullptr);
        fixture.doc.SetSelLayer(fixture.bones);
        fixture.doc.SetCurFrame(12);
        Command(layer, 3177);
        for (int32_t i : { 0, 2 })
            EXPECT_TRUE(skeleton.GetBone(i)->fAnimAngle.HasKey(12)) << i;
        // Freezing stored the current angles at frame 12. They are overwritten so that the resets
        // have a difference to remove.
        for (int32_t i : { 0, 2 })
            skeleton.GetBone(i)->fAnimAngle.SetValue(12, 1.0f);
        skeleton.GetBone(2)->fSelected = true;
        // Both resets run over the gap: 3178 for the selected bone 2, then 3179 for all bones.
        for (int32_t what : { 3178, 3179 })
            Command(layer, what);
        for (int32_t i : { 0, 2 })
            EXPECT_EQ(skeleton.GetBone(i)->fAnimAngle.GetValue(12), skeleton.GetBone(i)->fAnimAngle.GetValue(0)) << i;
        // The count still includes the empty slot, so none of the pose commands has closed the
        // gap.
        EXPECT_EQ(skeleton.GetNumBones(), 3);
    });
}

TEST_F(MainLayerCommands, ResetBonesBringsTheSelectedOrAllBonesBackToFrameZero)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Skeleton& skeleton = fixture.Skeleton();
        fixture.doc.SetSelLayer(fixture.bones);
        for (int32_t i = 0; i < 3; ++i) {
            // The angles at frame 12 become 1, 2 and 3 and the scales 3, so each bone differs from
            // its frame-0 state before the first reset.
            skeleton.GetBone(i)->fAnimAngle.SetValue(12, 1.0f + static_cast<float>(i));
            skeleton.GetBone(i)->fAnimScale.SetValue(12, 3.0f);
        }
        skeleton.GetBone(1)->fSelected = true;
        fixture.doc.SetCurFrame(12);
        Command(layer, 3178);
        for (int32_t i = 0; i < 3; ++i) {
            K_Bone& bone = *skeleton.GetBone(i);
            // Only bone 1 is selected, so only its angle and scale may match frame 0 again; the
            // same comparison must fail for bones 0 and 2.
            EXPECT_EQ(bone.fAnimAngle.GetValue(12) == bone.fAnimAngle.GetValue(0), i == 1) << i;
            EXPECT_EQ(bone.fAnimScale.GetValue(12) == bone.fAnimScale.GetValue(0), i == 1) << i;
        }
        Command(layer, 3179);
        for (int32_t i = 0; i < 3; ++i) {
            K_Bone& bone = *skeleton.GetBone(i);
            EXPECT_EQ(bone.fAnimAngle.GetValue(12), bone.fAnimAngle.GetValue(0)) << i;
            EXPECT_EQ(bone.fAnimPos.CountKeys(), 1) << "a position never animated gets no key";
        }
    });
}

} // namespace
