// The Copy Current Frame dialog: where the copied keys go under timing offsets and actions, which
// channel kinds copy, which channels are chosen, and the whole-document confirmation.
#include "app/dialogs/copyframedlog.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "tests/app/dialogs/keydialogtestsupport.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace dialogtest;
using namespace keydialogtest;

namespace {

using Frames = std::vector<int32_t>;

using CopyFrame = KeyDialogTest;

// Number channel of a listed layer: 0 at frame 0 rising to 100 at frame 100.
void Ramp(AnimVal& channel)
{
    // The segment from 0 to 100 takes its shape from the key at 0, which a new channel already
    // has. With both keys linear, the value at frame n is n, so a copied value names the frame it
    // was read from.
    channel.SetKeyInterp(0, INTERP_LINEAR, 0.0f, 0.0f);
    channel.SetValue(100, 100.0f);
    channel.SetKeyInterp(100, INTERP_LINEAR, 0.0f, 0.0f);
}

} // namespace

// Both the frame read and the frame written are shifted by the offsets of the layer and its parent
// group. With offsets 10 and 5, document frame 12 is read at 27, and target 30 is written at 45.
// An open action brings the total offset to 0, so the same copy reads 12 and writes 30.
TEST_F(CopyFrame, TheKeyGoesToTheTargetInTheLayersOwnTimeAndAnOpenActionKeepsDocumentTime)
{
    struct Case {
        const char* name;
        bool actionOpen;
        int32_t target;
        int32_t keyAt;
        float value;
    } cases[] = {
        { "offset 10 inside a group of offset 5", false, 30, 45, 27.0f },
        { "an action open on the layer", true, 30, 30, 12.0f },
        { "the target is the current frame", false, 12, 27, 27.0f },
    };
    for (const Case& c : cases) {
        KavoDoc doc;
        auto* group = new GroupLayer;
        doc.AddLayer(group);
        auto* layer = new ListedLayer(PlainGroups(2));
        group->AddLayer(layer);
        group->timingOffset = 5;
        layer->timingOffset = 10;
        for (int32_t i = 0; i < 2; ++i)
            Ramp(layer->Of(i));
        doc.SetSelLayer(layer);
        doc.SetCurFrame(12);
        if (c.actionOpen) {
            layer->currentAction.Set("walk");
            ASSERT_EQ(layer->TotalTimingOffset(), 0);
            // The open action's keys ramp the same way.
            for (int32_t i = 0; i < 2; ++i) {
                // Activating the action on the channel comes before the ramp, so that the ramp's
                // keys go into the action. The expected 12.0 at frame 30 is read from this ramp.
                layer->Of(i).ActivateAction("walk");
                Ramp(layer->Of(i));
            }
        }
        CopyFrameDlog dialog(&doc, nullptr);
        dialog.Checks().Box(0)->SetValue(true);
        // The copy is called directly, so the target comes from the argument and not from the
        // dialog's field. Only the channel boxes of the dialog matter here.
        dialog.CopyLayerFrame(layer, c.target, false);
        EXPECT_TRUE(layer->Of(0).HasKey(c.keyAt)) << c.name << ": " << ::testing::PrintToString(KeyFrames(layer->Of(0)));
        // An untouched ramp would read 45 at frame 45 and 30 at frame 30, so 27 and 12 can only
        // come from the copy. In the third case source and target are both 27 and the value would
        // match anyway; there the key check above is what counts.
        EXPECT_FLOAT_EQ(layer->Of(0).GetValue(c.keyAt), c.value) << c.name;
        EXPECT_EQ(KeyFrames(layer->Of(1)), (Frames { 0, 100 })) << c.name << ": its box is off";
    }
}

// The offset is handed to CopyChannelFrame by the caller and added to both frames. Current frame 4
// plus 2 reads the key at 6, and target 10 plus 2 writes the key at 12.
TEST_F(CopyFrame, EachValueKindCopiesAndAnotherKindIsLeftAlone)
{
    KavoDoc doc;
    doc.SetCurFrame(4);
    CopyFrameDlog dialog(&doc, nullptr);
    const int32_t offset = 2;
    struct Case {
        const char* name;
        // The base pointer owns the channel. Each entry's two functions cast back to the type
        // created in that same entry, so the three must be changed together.
        std::unique_ptr<AnimChannel> channel;
        std::function<void(AnimChannel&)> setUp;
        std::function<bool(AnimChannel&)> copied;
    };
    // The unique_ptr makes a Case movable but not copyable. The entries are therefore pushed one
    // at a time, since a braced list for the vector would have to copy them.
    std::vector<Case> cases;
    cases.push_back({ "number", std::make_unique<AnimVal>(),
                      [](AnimChannel& c) { static_cast<AnimVal&>(c).SetValue(6, 2.5f); },
                      [](AnimChannel& c) { return static_cast<AnimVal&>(c).GetValue(12) == 2.5f; } });
    // Checking the last component, here y and below z, catches a copy that carries over just the
    // first one.
    cases.push_back({ "2D vector", std::make_unique<AnimVec2>(),
                      [](AnimChannel& c) { static_cast<AnimVec2&>(c).SetValue(6, QV_Vector2(1.0f, 2.0f)); },
                      [](AnimChannel& c) { return static_cast<AnimVec2&>(c).GetValue(12).y == 2.0f; } });
    cases.push_back({ "3D vector", std::make_unique<AnimVec3>(),
                      [](AnimChannel& c) { static_cast<AnimVec3&>(c).SetValue(6, QV_Vector3(1.0f, 2.0f, 3.0f)); },
                      [](AnimChannel& c) { return static_cast<AnimVec3&>(c).GetValue(12).z == 3.0f; } });
    // Colour keys hold floats: the copy is neither rounded to bytes nor clamped.
    cases.push_back({ "colour", std::make_unique<AnimColor>(),
                      [](AnimChannel& c) {
                          // As a byte, 0.3 would be 76.5 and could not come back exactly, and 1.5
                          // would be cut to 1. The exact comparisons below rely on both.
                          QV_ColorVector colour;
                          colour.Set(0.3f, 1.5f, 0.0f);
                          static_cast<AnimColor&>(c).SetValue(6, colour);
                      },
                      [](AnimChannel& c) {
                          const QV_ColorVector copied = static_cast<AnimColor&>(c).GetValue(12);
                          return copied.r == 0.3f && copied.g == 1.5f;
                      } });
    cases.push_back({ "boolean", std::make_unique<AnimBool>(),
                      [](AnimChannel& c) { static_cast<AnimBool&>(c).SetValue(6, true); },
                      [](AnimChannel& c) { return static_cast<AnimBool&>(c).GetValue(12); } });
    cases.push_back({ "text", std::make_unique<AnimString>(),
                      [](AnimChannel& c) { static_cast<AnimString&>(c).SetValue(6, QV_String("hello")); },
                      [](AnimChannel& c) { return static_cast<AnimString&>(c).GetValue(12) == QV_String("hello"); } });
    for (Case& c : cases) {
        c.setUp(*c.channel);
        dialog.CopyChannelFrame(c.channel.get(), 10, offset);
        EXPECT_TRUE(c.channel->HasKey(12)) << c.name;
        EXPECT_TRUE(c.copied(*c.channel)) << c.name;
        // The whole list is compared, so a stray key at 4 or 10, the frames without the offset,
        // would fail too.
        EXPECT_EQ(KeyFrames(*c.channel), (Frames { 0, 6, 12 })) << c.name;
    }
    // A plain AnimChannel is none of the kinds above. The copy has to pass over it without adding
    // a key.
    AnimChannel other;
    dialog.CopyChannelFrame(&other, 10, offset);
    EXPECT_EQ(other.CountKeys(), 0);
}

// Whether group 1 is copied depends on the boxes before it: with 0 and 1 checked it is skipped,
// with 1 alone it gets its key at 20.
TEST_F(CopyFrame, ASelectionBasedGroupAfterACheckedGroupIsNotCopied)
{
    GroupSpec selected;
    selected.selectionBased = true;
    struct Case {
        const char* name;
        std::vector<int32_t> checked;
        bool group1Copied;
    } cases[] = {
        { "after a checked group", { 0, 1 }, false },
        { "alone", { 1 }, true },
    };
    for (const Case& c : cases) {
        KavoDoc doc;
        auto* layer = new ListedLayer({ GroupSpec {}, selected });
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        doc.SetCurFrame(7);
        CopyFrameDlog dialog(&doc, nullptr);
        for (int32_t group : c.checked)
            dialog.Checks().Box(group)->SetValue(true);
        dialog.CopyLayerFrame(layer, 20, false);
        EXPECT_EQ(layer->Of(1).HasKey(20), c.group1Copied) << c.name;
    }
}

// No channel box is ticked here, yet the nested layer and the camera both receive keys. The child
// reads 10 + 3 = 13 and writes 50 + 3 = 53, while the camera has no offset and goes from 10 to 50.
TEST_F(CopyFrame, TheWholeDocumentCopiesEveryLayerAndTheCameraAndLeavesNothingToUndo)
{
    KavoDoc doc;
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* child = new MeshLayer;
    group->AddLayer(child);
    child->timingOffset = 3;
    child->fRotationZ.SetValue(100, 100.0f);
    child->fRotationZ.SetKeyInterp(0, INTERP_LINEAR, 0.0f, 0.0f);
    // The zoom is set to 0 at frame 0 first, so that the linear ramp gives 10 at frame 10.
    doc.fCameraZoom.SetValue(0, 0.0f);
    doc.fCameraZoom.SetKeyInterp(0, INTERP_LINEAR, 0.0f, 0.0f);
    doc.fCameraZoom.SetValue(100, 100.0f);
    doc.SetSelLayer(child);
    doc.SetCurFrame(10);
    // An undo step has to exist beforehand; otherwise the later check that nothing can be undone
    // would prove nothing.
    doc.PrepUndo(child);
    ASSERT_TRUE(doc.IsUndoable());

    CopyFrameDlog dialog(&doc, nullptr);
    // Passing false fills the widgets and passing true applies them. The field and the box are set
    // in between, because filling the widgets afterwards would put the starting values back.
    dialog.UpdateWidgets(false);
    dialog.TargetField()->SetValue(50);
    dialog.WholeDocumentBox()->SetValue(true);
    dialog.UpdateWidgets(true);
    // Keys at 0 and 100 before: the copy lands between them with the value of the frame copied.
    EXPECT_EQ(KeyFrames(child->fRotationZ), (Frames { 0, 53, 100 }));
    EXPECT_FLOAT_EQ(child->fRotationZ.GetValue(53), 13.0f);
    EXPECT_EQ(KeyFrames(doc.fCameraZoom), (Frames { 0, 50, 100 }));
    EXPECT_FLOAT_EQ(doc.fCameraZoom.GetValue(50), 10.0f);
    EXPECT_FALSE(doc.IsUndoable());
    EXPECT_TRUE(doc.fDirty);
}

// A target that is too large makes OnValidate fail once and puts the limit in the field. 2000000
// becomes 1000000, and a second call accepts it, so the limit itself is a valid target.
TEST_F(CopyFrame, TheFieldStartsAtZeroAndATargetBeyondAMillionIsCorrectedOnce)
{
    KavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    CopyFrameDlog dialog(&doc, nullptr);
    EXPECT_EQ(dialog.fTitle, QV_String("Copy Current Frame"));
    EXPECT_EQ(dialog.fName, QV_String("CopyFrameDlog"));
    dialog.UpdateWidgets(false);
    EXPECT_STREQ(dialog.TargetField()->Value(), "0");
    EXPECT_EQ(dialog.FocusView(), dialog.TargetField());
    dialog.TargetField()->SetValue("2000000");
    EXPECT_FALSE(dialog.OnValidate());
    EXPECT_STREQ(dialog.TargetField()->Value(), "1000000");
    EXPECT_TRUE(dialog.OnValidate());
}

// The first OK is answered with No: the dialog stays open and the channel still has just its key
// at 0. Once the copy is confirmed, the key at 9 appears and the undo step prepared above is gone.
TEST_F(CopyFrame, TheWholeDocumentBoxDisablesTheChannelsAndAsksFirst)
{
    KavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    doc.SetCurFrame(3);
    doc.PrepUndo(layer);
    const WholeDocumentRun run = RunWholeDocument<CopyFrameDlog>(
        doc, [](CopyFrameDlog& shown) { shown.TargetField()->SetValue(9); },
        [&] { return KeyFrames(layer->fRotationZ); });
    EXPECT_EQ(run.result, MSG_OK);
    EXPECT_TRUE(run.boxesDisabled);
    EXPECT_TRUE(run.openAfterFirstOk);
    EXPECT_EQ(run.keysAfterFirstOk, (Frames { 0 })) << "nothing copied on No";
    ExpectConfirmations("Are you sure you want to copy this frame for the entire document?");
    EXPECT_EQ(KeyFrames(layer->fRotationZ), (Frames { 0, 9 }));
    EXPECT_FALSE(doc.IsUndoable());
}

// Eighty groups are more than a 64-bit mask has bits, so a choice stored that way could not reach
// box 79. Group 78 keeps its single key, which shows that the neighbouring box was not taken
// instead.
TEST_F(CopyFrame, ALayerOfEightyGroupsHasABoxForEachAndItsLastGroupCopies)
{
    KavoDoc doc;
    auto* layer = new ListedLayer(PlainGroups(80));
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    doc.SetCurFrame(2);
    CopyFrameDlog dialog(&doc, nullptr);
    ASSERT_EQ(dialog.Checks().CountBoxes(), 80);
    dialog.UpdateWidgets(false);
    dialog.TargetField()->SetValue(8);
    dialog.Checks().Box(79)->SetValue(true);
    ASSERT_TRUE(dialog.OnValidate());
    dialog.UpdateWidgets(true);
    EXPECT_EQ(KeyFrames(layer->Of(79)), (Frames { 0, 8 }));
    EXPECT_EQ(KeyFrames(layer->Of(78)), (Frames { 0 }));
    // Nothing called PrepUndo in this test, so the undo step comes from the copy. A copy limited
    // to one layer can be undone, unlike one for the whole document.
    EXPECT_TRUE(doc.IsUndoable());
}

// The gap after group 0 splits four boxes into two columns: 0 alone, then 1, 2 and 3 together.
TEST_F(CopyFrame, ANewColumnBeginsAfterTheLastChannelOfAGroup)
{
    std::vector<GroupSpec> groups = PlainGroups(4);
    groups[0].gapAfter = true;
    KavoDoc doc;
    auto* layer = new ListedLayer(groups);
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    CopyFrameDlog dialog(&doc, nullptr);
    // A box sits two levels below its column, so columns are told apart by comparing the
    // grandparent pointers. A change in how the boxes are nested has to be followed here.
    auto column = [&](int32_t group) { return dialog.Checks().Box(group)->Parent()->Parent(); };
    EXPECT_NE(column(0), column(1));
    EXPECT_EQ(column(1), column(2));
    EXPECT_EQ(column(2), column(3));
}
