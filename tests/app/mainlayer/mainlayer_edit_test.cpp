// The main layer's Edit commands: what Cut and Copy put in the three clipboards, Paste, the
// text-field guard, and the selection commands on points and bones.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/palettes/timelinewnd.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/geometry/k_curve.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"

namespace {

using test::ClipboardText;
using test::CommandDocument;
using test::MainLayerCommands;
using test::Same;

// The mark is the length of fReceived taken before a command, so only later messages are searched.
// The list must not be cleared in between, or the start would lie beyond its end.
bool Received(const MainLayer& layer, size_t mark, int32_t what)
{
    return std::find(layer.fReceived.begin() + static_cast<std::ptrdiff_t>(mark), layer.fReceived.end(), what) !=
           layer.fReceived.end();
}

// The clipboard's block read into a mesh of its own.
void ReadClipboard(QV_MemStream& clipboard, K_Mesh& mesh)
{
    // Writing or an earlier read leaves the stream's position elsewhere, so it goes back to the
    // start before loading. A failed ASSERT ends only this helper and not the test that called it.
    clipboard.Rewind();
    ASSERT_TRUE(mesh.Load(clipboard, false));
}

TEST_F(MainLayerCommands, CopyKeepsExactlyTheSelectedSegmentAsAnOpenCurveWithoutBonesOrGroups)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Mesh& mesh = fixture.Mesh();
        // The points get a parent bone and a group first, so that a parent of -1 and a group count
        // of 0 in the copy prove that both were dropped.
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            mesh.GetPoint(i)->fParent = 1;
        fixture.SelectPoints({ 0, 1, 2, 3 });
        mesh.AddGroup("all four");
        // One segment of the closed curve, from the second point to the third.
        fixture.SelectPoints({ 1, 2 });
        // Copy runs first and Cut second on the same selection, and both must write the same mesh
        // to the clipboard.
        for (const int32_t what : { 3140, 3139 }) {
            SCOPED_TRACE(what == 3139 ? "cut" : "copy");
            const size_t mark = layer.fReceived.size();
            // The clipboard is emptied in each round, so the second cannot pass on what the first
            // left there.
            layer.fPointClipboard.Empty();
            Command(layer, what);
            K_Mesh copied;
            ReadClipboard(layer.fPointClipboard, copied);
            ASSERT_EQ(copied.GetNumPoints(), 2);
            ASSERT_EQ(copied.GetNumCurves(), 1);
            EXPECT_FALSE(copied.GetCurve(0)->fClosed);
            EXPECT_EQ(copied.GetCurve(0)->GetNumPoints(), 2);
            EXPECT_EQ(copied.GetNumGroups(), 0);
            EXPECT_EQ(copied.GetNumShapes(), 0) << "no shape lies on that segment alone";
            for (int32_t i = 0; i < 2; ++i) {
                EXPECT_EQ(copied.GetPoint(i)->fParent, -1);
                // The points keep their order: copied points 0 and 1 are mesh points 1 and 2. The
                // mesh is read after the command, so these points must still be in place after Cut
                // too.
                EXPECT_TRUE(Same(copied.GetPoint(i)->fPos, mesh.GetPoint(1 + i)->fPos));
            }
            // Cut is a copy followed by a 3142 that the layer receives like any other command,
            // while 1000 follows both.
            EXPECT_EQ(Received(layer, mark, 3142), what == 3139) << "only Cut clears";
            EXPECT_TRUE(Received(layer, mark, 1000));
        }
        EXPECT_EQ(mesh.GetNumPoints(), 7) << "the mesh itself keeps everything";
    });
}

TEST_F(MainLayerCommands, CopyChoosesItsClipboardAndMeshAndLeavesThemWhenNothingIsSelected)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        fixture.SelectPoints({ 4, 5, 6 });
        Command(layer, 3140);
        const std::string plain = ClipboardText(layer.fPointClipboard);
        ASSERT_FALSE(plain.empty());

        // Nothing selected: both clipboards stay.
        fixture.SelectPoints({});
        Command(layer, 3140);
        Command(layer, 3140, { "alternate" });
        // A copy with nothing selected must not replace the clipboard with an empty mesh, and the
        // alternate clipboard must not even be started.
        EXPECT_EQ(ClipboardText(layer.fPointClipboard), plain);
        EXPECT_EQ(layer.fAltPointClipboard.Size(), 0);

        // The alternate clipboard, from a mesh the message names.
        CommandDocument other;
        other.SelectPoints({ 0, 1, 2, 3 });
        QV_Message message(3140);
        message.Set("alternate", true);
        message.SetPtr("mesh", &other.Mesh());
        layer.DispatchMessage(&message);
        EXPECT_EQ(ClipboardText(layer.fPointClipboard), plain);
        K_Mesh copied;
        ReadClipboard(layer.fAltPointClipboard, copied);
        EXPECT_EQ(copied.GetNumPoints(), 4);
        ASSERT_EQ(copied.GetNumCurves(), 1);
        EXPECT_TRUE(copied.GetCurve(0)->fClosed) << "every segment was selected";
        // Of the four shapes, those starting at 00, 00 and 02 lie on curve 0 and are copied; the
        // one starting at 10 belongs to curve 1 and is left out.
        EXPECT_EQ(copied.GetNumShapes(), 3) << "the shapes on the closed curve";
    });
}

TEST_F(MainLayerCommands, PasteAppendsTheClipboardKeepingTheMeshSettingsAndTheClipboard)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        K_Mesh& mesh = fixture.Mesh();
        fixture.SelectPoints({ 4, 5, 6 });
        Command(layer, 3140);
        const std::string clipboard = ClipboardText(layer.fPointClipboard);
        // The setting is changed after the copy, so the clipboard still carries the earlier value.
        // Loading it into the mesh must not overwrite the 7.
        mesh.SetCurveInterpretation(7);

        size_t mark = layer.fReceived.size();
        // No tool is active before the paste, so the one found afterwards was activated by the
        // command.
        layer.ActivateTool(nullptr);
        Command(layer, 3141);
        EXPECT_EQ(fixture.doc.fUndoLevel, 1);
        EXPECT_TRUE(Received(layer, mark, 3144));
        // The 3 copied points join the 7 of the mesh as indices 7 to 9, and their curve becomes
        // the third. The 3144 sent by the paste clears the old selection, so only the new points
        // are selected.
        ASSERT_EQ(mesh.GetNumPoints(), 10);
        EXPECT_EQ(mesh.GetNumCurves(), 3);
        EXPECT_EQ(mesh.CurveInterpretation(), 7);
        for (int32_t i = 0; i < 10; ++i)
            EXPECT_EQ(mesh.GetPoint(i)->fSelected, i >= 7) << "only what was pasted is selected: " << i;
        EXPECT_EQ(ActiveToolName(layer), "QV_TranslatePoints");
        EXPECT_EQ(ClipboardText(layer.fPointClipboard), clipboard) << "pasting never empties it";

        // Abbreviated: no undo, no deselection, no tool.
        mark = layer.fReceived.size();
        layer.ActivateTool(nullptr);
        Command(layer, 3141, { "abbreviatedPaste" });
        EXPECT_EQ(fixture.doc.fUndoLevel, 1);
        EXPECT_FALSE(Received(layer, mark, 3144));
        // The short form still adds the 3 points, from 10 to 13, but the undo level stays at 1
        // from the first paste.
        EXPECT_EQ(mesh.GetNumPoints(), 13);
        EXPECT_EQ(ActiveToolName(layer), "");

        // An empty alternate clipboard pastes nothing.
        Command(layer, 3141, { "alternate" });
        EXPECT_EQ(mesh.GetNumPoints(), 13);
        EXPECT_EQ(fixture.doc.fUndoLevel, 1);
    });
}

TEST_F(MainLayerCommands, BonesGoToTheBoneClipboardAndPasteOntoTheSkeleton)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        // The selected layer decides between points and bones: on a bone layer the same command
        // numbers use fBoneClipboard.
        fixture.doc.SetSelLayer(fixture.bones);
        K_Skeleton& skeleton = fixture.Skeleton();
        Command(layer, 3140);
        EXPECT_EQ(layer.fBoneClipboard.Size(), 0) << "no bone selected";
        skeleton.GetBone(1)->fSelected = true;
        skeleton.GetBone(2)->fSelected = true;
        const size_t mark = layer.fReceived.size();
        Command(layer, 3139);
        EXPECT_TRUE(Received(layer, mark, 3142));
        K_Skeleton copied;
        layer.fBoneClipboard.Rewind();
        ASSERT_TRUE(copied.Load(layer.fBoneClipboard));
        ASSERT_EQ(copied.GetNumBones(), 2);
        // Bones 1 and 2 become 0 and 1 in the copy. The parent of the second has to be renumbered
        // from 1 to 0, or it would point at itself.
        EXPECT_EQ(copied.GetBone(1)->fParent, 0) << "the chain stays linked";

        layer.ActivateTool(nullptr);
        Command(layer, 3141);
        // Two bones from the clipboard join the three of the skeleton, and the clipboard keeps its
        // data for another paste.
        EXPECT_EQ(skeleton.GetNumBones(), 5);
        EXPECT_EQ(fixture.doc.fUndoLevel, 1);
        EXPECT_EQ(ActiveToolName(layer), "QV_TranslateBone");
        EXPECT_GT(layer.fBoneClipboard.Size(), 0);
    });
}

TEST_F(MainLayerCommands, AFocusedTextFieldKeepsCutCopyAndPasteAndTakesSelectAll)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        fixture.SelectPoints({ 0, 1 });
        Command(layer, 3140);
        const std::string clipboard = ClipboardText(layer.fPointClipboard);
        QV_TextControl field(0, "some text", 0, FIELD_TEXT);
        field.SetValue("some text");
        // Caret and anchor start together at 2, so the field has no selection and Select All has
        // to move both.
        field.fCaret = field.fAnchor = 2;
        ActiveTextControl = &field;
        // The selection now differs from what was copied, so a Cut or Copy that ignored the field
        // would change the clipboard text.
        fixture.SelectPoints({ 4, 5 });
        const size_t mark = layer.fReceived.size();
        Command(layer, 3139);
        Command(layer, 3140);
        Command(layer, 3141);
        Command(layer, 3143);
        // The field is a local variable, so the global pointer to it is cleared before the checks
        // and before the field goes out of scope.
        ActiveTextControl = nullptr;
        EXPECT_EQ(ClipboardText(layer.fPointClipboard), clipboard);
        EXPECT_FALSE(Received(layer, mark, 3142));
        EXPECT_EQ(fixture.Mesh().GetNumPoints(), 7);
        EXPECT_EQ(fixture.doc.fUndoLevel, 0);
        EXPECT_FALSE(fixture.Mesh().GetPoint(0)->fSelected) << "the points' selection stays";
        EXPECT_EQ(field.fAnchor, 0);
        // The text "some text" has 9 characters, so selecting all of it puts the anchor at 0 and
        // the caret at 9.
        EXPECT_EQ(field.fCaret, 9) << "the field's own Ctrl+A";
    });
}

TEST_F(MainLayerCommands, TheSelectionCommandsActOnPointsOrBonesAndRefreshTheControls)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd& window) {
        ASSERT_NE(window.timelinePanel, nullptr);
        // The 7 points form a closed curve, 0 to 3, and an open one, 4 to 6. So 3145 turns { 0, 1,
        // 2 } into { 3, 4, 5, 6 }, and 3146 extends point 5 to the curve it lies on, { 4, 5, 6 }.
        const struct {
            int32_t what;
            std::vector<int32_t> before;
            std::vector<int32_t> after;
        } cases[] = {
            { 3143, { 1 }, { 0, 1, 2, 3, 4, 5, 6 } },
            { 3144, { 1, 5 }, {} },
            { 3145, { 0, 1, 2 }, { 3, 4, 5, 6 } },
            { 3146, { 5 }, { 4, 5, 6 } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Each round ends on the bone layer, so the vector layer has to be selected again
            // first.
            fixture.doc.SetSelLayer(fixture.vector);
            fixture.SelectPoints(c.before);
            const size_t mark = layer.fReceived.size();
            // The timeline's list is cleared right before the command, after the layer and points
            // are selected. The comparison with a single 1009 therefore covers the command alone.
            window.timelinePanel->fReceived.clear();
            Command(layer, c.what);
            EXPECT_EQ(window.timelinePanel->fReceived, std::vector<int32_t> { 1009 }) << "its selected rows";
            std::vector<int32_t> selected;
            for (int32_t i = 0; i < fixture.Mesh().GetNumPoints(); ++i) {
                if (fixture.Mesh().GetPoint(i)->fSelected)
                    selected.push_back(i);
            }
            EXPECT_EQ(selected, c.after);
            EXPECT_TRUE(Received(layer, mark, 1000));

            // The same on the bones: the chain is one tree.
            fixture.doc.SetSelLayer(fixture.bones);
            K_Skeleton& skeleton = fixture.Skeleton();
            skeleton.SelectNone();
            skeleton.GetBone(1)->fSelected = true;
            Command(layer, c.what);
            std::vector<bool> bones;
            for (int32_t i = 0; i < 3; ++i)
                bones.push_back(skeleton.GetBone(i)->fSelected);
            // Starting from bone 1 alone, the four entries are the results of 3143 to 3146 in
            // order, picked by subtracting 3143. Inverting gives bones 0 and 2, and the last
            // command reaches all three because they are linked.
            const std::vector<bool> expected[] = {
                { true, true, true }, { false, false, false }, { true, false, true }, { true, true, true }
            };
            EXPECT_EQ(bones, expected[c.what - 3143]);
        }
    });
}

} // namespace
