// The Rescale Keyframes dialog: where one channel's keys go, which channels of a layer or of the
// whole document are rescaled, the fields and their corrections, and the confirmation.
#include "app/dialogs/scalekeysdlog.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/app/dialogs/keydialogtestsupport.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace dialogtest;
using namespace keydialogtest;

namespace {

using Frames = std::vector<int32_t>;

// The index of the layer's group with that channel number; -1 when it has none.
int32_t GroupOf(KavoLayer& layer, int32_t channelID)
{
    // One info is refilled on each pass and the first group with the number wins. The tests use
    // the result as an index into the dialog's boxes, so they count on the boxes standing in the
    // order of the layer's groups.
    KavoLayerChannel info;
    for (int32_t i = 0; i < layer.NumChannels(); ++i) {
        layer.GetChannelInfo(i, info);
        if (info.channelID == channelID)
            return i;
    }
    return -1;
}

// Pairs each old frame with its new one: start goes with newStart and end with newEnd, all in
// document frames. The offset is the difference to the channel's own frames, so with an offset of
// 10 document frame 5 is channel frame 15.
void Rescale(AnimChannel& channel, int32_t start, int32_t newStart, int32_t end, int32_t newEnd, int32_t offset = 0)
{
    ScaleKeysDlog::RescaleChannelKeys(&channel, start, newStart, end, newEnd, offset);
}

// Fills the fields and moves no key; that waits for UpdateWidgets(true). Call it after
// UpdateWidgets(false), which writes the dialog's defaults into the same four fields and would
// replace these numbers.
void SetFields(ScaleKeysDlog& dialog, int32_t start, int32_t newStart, int32_t end, int32_t newEnd)
{
    dialog.StartField()->SetValue(start);
    dialog.NewStartField()->SetValue(newStart);
    dialog.EndField()->SetValue(end);
    dialog.NewEndField()->SetValue(newEnd);
}

using RescaleKeys = KeyDialogTest;

} // namespace

// Both ends of the range count, so 1 to 10 is ten frames, and the factor is (newEnd - newStart +
// 1) / (end - start + 1). The expected frame is newStart - 1 + (frame - start + 1) * factor.
// Growing to 20 gives a factor of 2, so 1 goes to 2 and 5 to 10. Shrinking to 5 gives 0.5, so 5
// goes to 2.5, which rounds up to 3. A key after the range shifts by newEnd - end instead.
TEST_F(RescaleKeys, KeysInTheRangeTakeTheirScaledPlaceWithTheirSettingsAndLaterKeysFollowTheEnd)
{
    struct Case {
        int32_t newEnd;
        // A new AnimVal already has a key at frame 0, so the channel holds one key more than this
        // list. Growing ends with 4 + 1 = 5 keys; shrinking ends with 5 + 1 - 1 = 5, because two
        // of them merge.
        std::vector<std::pair<int32_t, float>> keys;
        // Frame, value and interpolation mode of every key afterwards.
        std::vector<std::tuple<int32_t, float, int32_t>> after;
    } cases[] = {
        // Growing: the key at 15 moves to 25 before the range is stretched.
        { 20, { { 1, 1.0f }, { 5, 5.0f }, { 10, 10.0f }, { 15, 15.0f } },
          { { 0, 0.0f, INTERP_SMOOTH }, { 2, 1.0f, INTERP_LINEAR }, { 10, 5.0f, INTERP_EASE },
            { 20, 10.0f, INTERP_STEP }, { 25, 15.0f, INTERP_EASE_IN } } },
        // Shrinking: 1 and 2 both land on 1, the later winning; 15 moves to 10 afterwards.
        { 5, { { 1, 1.0f }, { 2, 2.0f }, { 5, 5.0f }, { 10, 10.0f }, { 15, 15.0f } },
          { { 0, 0.0f, INTERP_SMOOTH }, { 1, 2.0f, INTERP_EASE_OUT }, { 3, 5.0f, INTERP_EASE },
            { 5, 10.0f, INTERP_STEP }, { 10, 15.0f, INTERP_EASE_IN } } },
    };
    // One table serves both cases, although the growing one has no key at 2. Each key gets a mode
    // of its own, so a setting left behind or handed to a neighbour shows up as the wrong mode at
    // the new frame.
    const std::pair<int32_t, int32_t> modes[] = { { 0, INTERP_SMOOTH }, { 1, INTERP_LINEAR }, { 2, INTERP_EASE_OUT },
                                                  { 5, INTERP_EASE },   { 10, INTERP_STEP },  { 15, INTERP_EASE_IN } };
    for (const Case& c : cases) {
        AnimVal channel;
        SetKeys(channel, c.keys);
        for (const auto& mode : modes)
            channel.SetKeyInterp(mode.first, mode.second, 0.25f, 0.75f);
        Rescale(channel, 1, 1, 10, c.newEnd);
        // Stops the test on a wrong count, since the loop below asks for keys by index and would
        // report a string of misleading failures.
        ASSERT_EQ(channel.CountKeys(), static_cast<int32_t>(c.after.size())) << c.newEnd;
        for (size_t i = 0; i < c.after.size(); ++i) {
            const auto [frame, value, mode] = c.after[i];
            EXPECT_EQ(channel.GetKeyWhen(static_cast<int32_t>(i)), frame) << c.newEnd;
            // The value is read exactly on the key's frame, so this compares the key itself and
            // not a point interpolated between two keys.
            EXPECT_FLOAT_EQ(channel.GetValue(frame), value) << c.newEnd << " at " << frame;
            InterpSetting setting;
            channel.GetKeyInterp(frame, setting);
            EXPECT_EQ(setting.interpMode, mode) << c.newEnd << " at " << frame;
            // The two parameters pass through unscaled because none of these modes is a cycle. For
            // a relative cycle the first one is a length in frames and is scaled, as the edge
            // cases below show.
            EXPECT_FLOAT_EQ(setting.val1, 0.25f);
            EXPECT_FLOAT_EQ(setting.val2, 0.75f);
        }
    }
}

TEST_F(RescaleKeys, EdgeCasesOfOneChannel)
{
    // Each row builds a channel, rescales it and compares the complete list of key frames; check
    // then looks at values or settings. A row whose frames say enough passes nullptr, which the
    // loop tests before calling.
    struct Case {
        const char* name;
        std::function<void(AnimVal&)> setUp;
        int32_t start, newStart, end, newEnd, offset;
        Frames frames;
        std::function<void(AnimVal&)> check;
    } cases[] = {
        { "a lone key at frame 0 stays", [](AnimVal& c) { c.SetValue(0, 3.0f); }, 1, 1, 10, 20, 0, { 0 },
          [](AnimVal& c) { EXPECT_FLOAT_EQ(c.GetValue(0), 3.0f); } },
        { "a lone key at 5 moves alone",
          [](AnimVal& c) {
              // The new key is set first and the initial one at frame 0 deleted after it, which
              // leaves the key at 5 alone in the channel. The expected list therefore has no 0.
              c.SetValue(5, 7.0f);
              c.DeleteKey(0);
          },
          1, 1, 10, 20, 0, { 10 }, [](AnimVal& c) { EXPECT_FLOAT_EQ(c.GetValue(10), 7.0f); } },
        { "a lone key after the end moves alone",
          [](AnimVal& c) {
              // Frame 15 lies behind the range, so it is shifted and not scaled: 15 + (20 - 10) =
              // 25.
              c.SetValue(15, 7.0f);
              c.DeleteKey(0);
          },
          1, 1, 10, 20, 0, { 25 }, nullptr },
        { "a key that would land on frame 0 is deleted", [](AnimVal& c) { SetKeys(c, { { 1, 1.0f }, { 5, 5.0f } }); }, 1,
          0, 10, 9, 0, { 0, 4 }, [](AnimVal& c) { EXPECT_FLOAT_EQ(c.GetValue(4), 5.0f); } },
        { "a relative cycle doubles",
          [](AnimVal& c) {
              // The range 1 to 10 becomes 1 to 20, a factor of 2. The key at 8 goes to 16 and its
              // cycle length grows from 4 to 8 frames, so it still reaches back over the same
              // stretch of animation.
              SetKeys(c, { { 5, 5.0f }, { 8, 8.0f } });
              c.SetKeyInterp(8, INTERP_CYCLE, 4.0f, -1.0f);
          },
          1, 1, 10, 20, 0, { 0, 10, 16 },
          [](AnimVal& c) {
              InterpSetting setting;
              c.GetKeyInterp(16, setting);
              EXPECT_EQ(setting.interpMode, INTERP_CYCLE);
              EXPECT_FLOAT_EQ(setting.val1, 8.0f);
              // The -1 belongs to the relative form of the cycle and has to survive, or the key
              // would read as an absolute one.
              EXPECT_FLOAT_EQ(setting.val2, -1.0f);
          } },
        { "a relative cycle squeezed by 0.1 keeps at least one frame",
          [](AnimVal& c) {
              // The factor is 2 / 20 = 0.1. Frame 8 becomes 0.8 and rounds to 1, while the cycle
              // length of 4 becomes 0.4, which rounding alone would turn into 0; the expected 1 is
              // the lower limit.
              SetKeys(c, { { 8, 8.0f } });
              c.SetKeyInterp(8, INTERP_CYCLE, 4.0f, -1.0f);
          },
          1, 1, 20, 2, 0, { 0, 1 },
          [](AnimVal& c) {
              InterpSetting setting;
              c.GetKeyInterp(1, setting);
              EXPECT_FLOAT_EQ(setting.val1, 1.0f);
          } },
        { "an absolute cycle keeps its target",
          [](AnimVal& c) {
              // With 0 first and 3 second the cycle names a frame to return to and not a length.
              // Raising the 0 to the one-frame minimum would change the kind of cycle, so both
              // numbers must come through as they are.
              SetKeys(c, { { 8, 8.0f } });
              c.SetKeyInterp(8, INTERP_CYCLE, 0.0f, 3.0f);
          },
          1, 1, 10, 20, 0, { 0, 16 },
          [](AnimVal& c) {
              InterpSetting setting;
              c.GetKeyInterp(16, setting);
              EXPECT_FLOAT_EQ(setting.val1, 0.0f);
              EXPECT_FLOAT_EQ(setting.val2, 3.0f);
          } },
        { "with an offset of 10 channel frame 15 is document frame 5",
          [](AnimVal& c) { SetKeys(c, { { 15, 15.0f }, { 25, 25.0f } }); }, 1, 1, 10, 20, 10, { 0, 20, 35 },
          [](AnimVal& c) { EXPECT_FLOAT_EQ(c.GetValue(20), 15.0f); } },
        { "keys carried past a key that stays land as the range's keys",
          [](AnimVal& c) { SetKeys(c, { { 3, 3.0f }, { 5, 5.0f }, { 10, 10.0f }, { 12, 12.0f } }); }, 5, 1, 10, 6, 0,
          { 0, 1, 3, 6, 8 },
          [](AnimVal& c) {
              // The factor is 6 / 6 = 1, so 5 and 10 move back by 4 to 1 and 6, and 12 follows the
              // end to 8. The key at 3 lies before the range and stays, although the key from 5
              // now stands in front of it.
              EXPECT_FLOAT_EQ(c.GetValue(1), 5.0f);
              EXPECT_FLOAT_EQ(c.GetValue(3), 3.0f);
              EXPECT_FLOAT_EQ(c.GetValue(6), 10.0f);
              EXPECT_FLOAT_EQ(c.GetValue(8), 12.0f);
          } },
        { "a width key without a width of its own keeps it",
          [](AnimVal& c) {
              // The flag makes a negative value stand for no width of its own, for which
              // evaluation puts in the reference width. A rescale that copied evaluated values
              // would turn that gap into a fixed width.
              c.SetWidthFlag(true);
              SetKeys(c, { { 5, -1.0f }, { 8, 0.2f } });
              // Evaluated with a usable reference, the gap reads as that reference.
              EXPECT_FLOAT_EQ(c.GetValue(5, 0.5f), 0.5f);
          },
          1, 1, 10, 20, 0, { 0, 10, 16 },
          [](AnimVal& c) {
              // With the flag off the channel returns the stored number, so a -1 that had been
              // replaced on the way would be seen here.
              c.SetWidthFlag(false);
              EXPECT_FLOAT_EQ(c.GetValue(10), -1.0f);
              EXPECT_FLOAT_EQ(c.GetValue(16), 0.2f);
          } },
        { "a key before the range that a moved key lands on is overwritten",
          [](AnimVal& c) { SetKeys(c, { { 2, 2.0f }, { 5, 5.0f }, { 10, 10.0f } }); }, 5, 2, 10, 7, 0, { 0, 2, 7 },
          [](AnimVal& c) {
              // The range moves back by 3, so 5 arrives on the frame of the unmoved key at 2. The
              // moved key wins, and the old value 2.0 is gone.
              EXPECT_FLOAT_EQ(c.GetValue(2), 5.0f);
              EXPECT_FLOAT_EQ(c.GetValue(7), 10.0f);
          } },
    };
    for (const Case& c : cases) {
        AnimVal channel;
        c.setUp(channel);
        Rescale(channel, c.start, c.newStart, c.end, c.newEnd, c.offset);
        // Comparing the whole list also catches a key left behind at its old frame, which a look
        // at the new frames alone would miss.
        EXPECT_EQ(KeyFrames(channel), c.frames) << c.name;
        if (c.check)
            c.check(channel);
    }
    // Asked once after all rows, so a console error from any of them fails the test.
    EXPECT_TRUE(ConsoleErrors().empty());
}

// While an action is active, setting, listing and rescaling keys all work on that action's keys.
// The key at 4 goes to 8; the main line's key at 5 would have gone to 10 and must still be at 5
// once the action is cleared.
TEST_F(RescaleKeys, TheKeysOfTheActiveActionAreTheOnesMoved)
{
    AnimVal channel;
    SetKeys(channel, { { 5, 5.0f } });
    channel.ActivateAction("walk");
    channel.SetValue(4, 4.0f);
    Rescale(channel, 1, 1, 10, 20);
    EXPECT_EQ(KeyFrames(channel), (Frames { 0, 8 })) << "the action's keys";
    channel.ClearActiveAction();
    EXPECT_EQ(KeyFrames(channel), (Frames { 0, 5 })) << "the main line's";
}

TEST_F(RescaleKeys, AChannelWithoutKeysIsLeftAloneWithoutAConsoleLine)
{
    // A plain AnimChannel starts with no key at all, unlike the AnimVal used elsewhere, which
    // begins with one at frame 0.
    AnimChannel keyless;
    ASSERT_EQ(keyless.CountKeys(), 0);
    Rescale(keyless, 1, 1, 10, 20);
    EXPECT_EQ(keyless.CountKeys(), 0);

    // A channel read from a file may hold no key at all.
    KavoDoc doc;
    auto* layer = new ListedLayer(PlainGroups(2));
    // Puts a keyless channel into the first group. The second group has a key to move, so the test
    // also shows that the walk over the document goes on past the empty channel.
    layer->fChannels[0][0] = std::make_unique<AnimChannel>();
    doc.AddLayer(layer);
    SetKeys(layer->Of(1), { { 5, 5.0f } });
    ScaleKeysDlog::RescaleDocument(&doc, 1, 1, 10, 20);
    EXPECT_EQ(KeyFrames(layer->Of(1)), (Frames { 0, 10 }));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ConsoleErrors().empty()) << ConsoleErrors().front();
}

// The frames chosen make a second move visible: with a factor of 2 a key at 5 goes to 10, and
// another pass would take it on to 20. Every expected 10 below thus also means moved exactly once.
TEST_F(RescaleKeys, TheWholeDocumentRescalesEveryLayerOnceWithItsChildrenAndTheCameraAndForgetsUndo)
{
    KavoDoc doc;
    auto* top = new MeshLayer;
    doc.AddLayer(top);
    // A selected point is listed by the point group and by the selected-point group.
    test::Square(top->Mesh(), 0.0f, 0.0f, 1.0f);
    K_Point* point = top->Mesh().GetPoint(0);
    point->fSelected = true;
    point->fAnimPos.SetValue(5, QV_Vector2(1.0f, 1.0f));
    // Listed in its own group and again under All Channels.
    top->fTranslation.SetValue(5, QV_Vector3(1.0f, 0.0f, 0.0f));

    // Filled in pairs, first the child and then the group holding it, so children[0] is the mesh
    // inside the plain GroupLayer.
    std::vector<KavoLayer*> children;
    // The element type is spelled out because the four pointers have different types and the list
    // could not be deduced from them.
    for (GroupLayer* group : std::initializer_list<GroupLayer*> { new GroupLayer, new BoneLayer, new SwitchLayer,
                                                                  new ParticleLayer }) {
        doc.AddLayer(group);
        auto* child = new MeshLayer;
        group->AddLayer(child);
        children.push_back(child);
        children.push_back(group);
    }
    for (KavoLayer* layer : children)
        layer->fRotationZ.SetValue(5, 1.0f);
    // Under an offset of 10 its channel frame 15 is document frame 5.
    children[0]->timingOffset = 10;
    // Replaces the key the loop above set at 5. Document frame 15 - 10 = 5 scales to 10, and
    // adding the offset again gives channel frame 20.
    children[0]->fRotationZ.DeleteKey(5);
    children[0]->fRotationZ.SetValue(15, 1.0f);
    doc.fCameraZoom.SetValue(5, 2.0f);
    // Creates an undo step first, so that the check for none after the rescale proves it was
    // dropped.
    doc.PrepUndo(top);
    ASSERT_TRUE(doc.IsUndoable());

    ScaleKeysDlog::RescaleDocument(&doc, 1, 1, 10, 20);
    EXPECT_EQ(KeyFrames(top->fTranslation), (Frames { 0, 10 })) << "moved once";
    EXPECT_EQ(KeyFrames(point->fAnimPos), (Frames { 0, 10 })) << "moved once";
    // Starts at 1 because children[0] has the timing offset and a different expected frame,
    // checked after the loop.
    for (size_t i = 1; i < children.size(); ++i)
        EXPECT_EQ(KeyFrames(children[i]->fRotationZ), (Frames { 0, 10 })) << i;
    EXPECT_EQ(KeyFrames(children[0]->fRotationZ), (Frames { 0, 20 }));
    EXPECT_EQ(KeyFrames(doc.fCameraZoom), (Frames { 0, 10 })) << "the camera at offset 0";
    EXPECT_FALSE(doc.IsUndoable());
    EXPECT_TRUE(doc.fDirty);
}

// Runs the dialog's normal order without showing it: UpdateWidgets(false) fills it, the test sets
// fields and boxes, and UpdateWidgets(true) carries out the rescale. Two different kinds of
// channel change, yet a single Undo has to bring both back.
TEST_F(RescaleKeys, OnTheCurrentLayerTheCheckedGroupsAreOneUndoStep)
{
    KavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    test::Square(layer->Mesh(), 0.0f, 0.0f, 1.0f);
    K_Point* point = layer->Mesh().GetPoint(0);
    point->fSelected = true;
    point->fAnimPos.SetValue(5, QV_Vector2(1.0f, 1.0f));
    layer->fRotationZ.SetValue(5, 1.0f);
    layer->fTranslation.SetValue(5, QV_Vector3(1.0f, 0.0f, 0.0f));

    ScaleKeysDlog dialog(&doc, nullptr);
    dialog.UpdateWidgets(false);
    SetFields(dialog, 1, 1, 10, 20);
    // The point group and the selected-point group after it: the point moves once.
    const int32_t points = GroupOf(*layer, 10030);
    // The test depends on the selected-point group following directly after the point group, so it
    // stops here if that order changes.
    ASSERT_EQ(GroupOf(*layer, 10031), points + 1);
    dialog.Checks().Box(points)->SetValue(true);
    dialog.Checks().Box(points + 1)->SetValue(true);
    dialog.Checks().Box(GroupOf(*layer, 10002))->SetValue(true);
    // No step may exist yet, or the one found after the rescale could be an older one.
    ASSERT_FALSE(doc.IsUndoable());
    dialog.UpdateWidgets(true);

    EXPECT_EQ(KeyFrames(point->fAnimPos), (Frames { 0, 10 }));
    EXPECT_EQ(KeyFrames(layer->fRotationZ), (Frames { 0, 10 }));
    EXPECT_EQ(KeyFrames(layer->fTranslation), (Frames { 0, 5 })) << "its box is off";
    EXPECT_TRUE(doc.fDirty);
    ASSERT_TRUE(doc.IsUndoable());
    doc.Undo();
    EXPECT_FALSE(doc.IsUndoable()) << "one level";
    // The layer is fetched from the document again, as Undo may put another object in its place.
    // The pointers layer and point must not be used from here on.
    KavoLayer* restored = doc.Layer(0);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(KeyFrames(restored->fRotationZ), (Frames { 0, 5 }));
    EXPECT_EQ(KeyFrames(static_cast<MeshLayer*>(restored)->Mesh().GetPoint(0)->fAnimPos), (Frames { 0, 5 }));
}

// Group 1 stands for a selection-based group and group 2 for All Channels, which repeats the
// others. In the first row group 1 stays at 5 because a checked group comes before it. In the last
// row group 1 moves through All Channels although its own box is off, and group 0 stops at 10
// where a second pass would give 20.
TEST_F(RescaleKeys, TheSelectionRuleAndAllChannelsNeverMoveAKeyTwice)
{
    GroupSpec selected;
    selected.selectionBased = true;
    GroupSpec all;
    all.id = 10021;
    all.repeatsOthers = true;
    struct Case {
        const char* name;
        std::vector<int32_t> checked;
        Frames group0, group1;
    } cases[] = {
        { "a selection-based group after a checked one is skipped", { 0, 1 }, { 0, 10 }, { 0, 5 } },
        { "alone it is rescaled", { 1 }, { 0, 5 }, { 0, 10 } },
        { "All Channels with a group it repeats", { 0, 2 }, { 0, 10 }, { 0, 10 } },
    };
    for (const Case& c : cases) {
        KavoDoc doc;
        auto* layer = new ListedLayer({ GroupSpec {}, selected, all });
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        SetKeys(layer->Of(0), { { 5, 5.0f } });
        SetKeys(layer->Of(1), { { 5, 5.0f } });
        ScaleKeysDlog dialog(&doc, nullptr);
        for (int32_t group : c.checked)
            dialog.Checks().Box(group)->SetValue(true);
        // Called directly with the frames, so the four fields play no part and need no filling.
        dialog.RescaleLayer(layer, 1, 1, 10, 20, false, false);
        EXPECT_EQ(KeyFrames(layer->Of(0)), c.group0) << c.name;
        EXPECT_EQ(KeyFrames(layer->Of(1)), c.group1) << c.name;
    }
}

// Eighty groups show that the number of boxes follows the layer. Only the last box is checked: its
// group must move, its neighbour 78 must not, and index 80, one past the end, gives null.
TEST_F(RescaleKeys, ALayerOfEightyGroupsHasABoxForEachAndItsLastGroupRescales)
{
    KavoDoc doc;
    auto* layer = new ListedLayer(PlainGroups(80));
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    for (int32_t i = 0; i < 80; ++i)
        SetKeys(layer->Of(i), { { 5, 5.0f } });
    ScaleKeysDlog dialog(&doc, nullptr);
    ASSERT_EQ(dialog.Checks().CountBoxes(), 80);
    dialog.UpdateWidgets(false);
    SetFields(dialog, 1, 1, 10, 20);
    dialog.Checks().Box(79)->SetValue(true);
    dialog.UpdateWidgets(true);
    EXPECT_EQ(KeyFrames(layer->Of(79)), (Frames { 0, 10 }));
    EXPECT_EQ(KeyFrames(layer->Of(78)), (Frames { 0, 5 }));
    EXPECT_EQ(dialog.Checks().Box(80), nullptr);
}

// Gaps after groups 1 and 3 split the five boxes into the columns 0-1, 2-3 and 4. The gap after
// group 4 has nothing behind it and must not open a fourth column.
TEST_F(RescaleKeys, ANewColumnBeginsAfterAGroupFollowedByAGap)
{
    std::vector<GroupSpec> groups = PlainGroups(5);
    groups[1].gapAfter = true;
    groups[3].gapAfter = true;
    groups[4].gapAfter = true;
    KavoDoc doc;
    auto* layer = new ListedLayer(groups);
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    ScaleKeysDlog dialog(&doc, nullptr);
    // A box's column is two levels up in the widget tree, so a change to how the boxes are nested
    // has to be followed here.
    auto column = [&](int32_t group) { return dialog.Checks().Box(group)->Parent()->Parent(); };
    EXPECT_EQ(column(0), column(1));
    EXPECT_NE(column(1), column(2));
    EXPECT_EQ(column(2), column(3));
    EXPECT_NE(column(3), column(4));
    EXPECT_EQ(column(0)->Parent(), column(4)->Parent()) << "one row of columns";
    EXPECT_EQ(column(4)->Parent()->CountChildren(), 3) << "no empty column after the last";
}

TEST_F(RescaleKeys, TheFieldsStartAtOneAndTheLengthAndFollowTheWholeDocumentBox)
{
    KavoDoc doc;
    auto* layer = new MeshLayer;
    auto* other = new MeshLayer;
    doc.AddLayer(layer);
    doc.AddLayer(other);
    doc.SetSelLayer(layer);
    // The two layers end at different frames, so the end fields show whose length was taken: 30
    // for the selected layer, 70 for the longest in the document.
    layer->fRotationZ.SetValue(30, 1.0f);
    other->fRotationZ.SetValue(70, 1.0f);
    ScaleKeysDlog dialog(&doc, nullptr);
    EXPECT_EQ(dialog.fTitle, QV_String("Rescale Keyframes"));
    EXPECT_EQ(dialog.fName, QV_String("ScaleKeysDlog"));
    dialog.UpdateWidgets(false);
    auto fields = [&] {
        return std::vector<std::string> { dialog.StartField()->Value(), dialog.NewStartField()->Value(),
                                          dialog.EndField()->Value(), dialog.NewEndField()->Value() };
    };
    EXPECT_EQ(fields(), (std::vector<std::string> { "1", "1", "30", "30" }));
    EXPECT_EQ(dialog.FocusView(), dialog.StartField());

    // Setting the box and handing its message to the dialog stands in for a click. The same
    // message serves for both directions, since the dialog goes by the box's value.
    QV_Message toggled(ScaleKeysDlog::kWholeDocumentMessage);
    dialog.WholeDocumentBox()->SetValue(true);
    dialog.HandleMessage(&toggled);
    EXPECT_EQ(fields(), (std::vector<std::string> { "1", "1", "70", "70" }));
    EXPECT_FALSE(dialog.Checks().Box(0)->IsEnabled());
    dialog.WholeDocumentBox()->SetValue(false);
    dialog.HandleMessage(&toggled);
    EXPECT_EQ(fields(), (std::vector<std::string> { "1", "1", "30", "30" }));
    EXPECT_TRUE(dialog.Checks().Box(0)->IsEnabled());

    // A layer without keys still offers an end of 2, and a start of 1 that OK takes.
    layer->fRotationZ.DeleteKey(30);
    dialog.UpdateWidgets(false);
    EXPECT_EQ(fields(), (std::vector<std::string> { "1", "1", "2", "2" }));
    EXPECT_TRUE(dialog.OnValidate());
    EXPECT_EQ(fields(), (std::vector<std::string> { "1", "1", "2", "2" }));
}

// In each row a single field is out of range, so one correction is enough and the second
// OnValidate passes. The start is limited by the length of 30, while an end of 50 is accepted;
// ends have a limit of a million.
TEST_F(RescaleKeys, AFieldOutOfRangeIsCorrectedAndThatOkRefused)
{
    struct Case {
        const char* name;
        std::vector<const char*> typed; // start, new start, end, new end
        int32_t field;
        const char* corrected;
    } cases[] = {
        { "start 0", { "0", "1", "10", "20" }, 0, "1" },
        { "start beyond the length", { "40", "1", "50", "60" }, 0, "30" },
        { "end below start + 1", { "5", "1", "3", "20" }, 2, "6" },
        { "end beyond a million", { "1", "1", "1000001", "20" }, 2, "1000000" },
        { "new end below new start + 1", { "1", "7", "10", "7" }, 3, "8" },
        { "new end beyond a million", { "1", "1", "10", "1000001" }, 3, "1000000" },
    };
    KavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    layer->fRotationZ.SetValue(30, 1.0f);
    for (const Case& c : cases) {
        // A fresh dialog for each row, over a document that stays as it is because
        // UpdateWidgets(true) is not called. The length is therefore 30 every time.
        ScaleKeysDlog dialog(&doc, nullptr);
        dialog.UpdateWidgets(false);
        QV_TextControl* fields[] = { dialog.StartField(), dialog.NewStartField(), dialog.EndField(),
                                     dialog.NewEndField() };
        for (size_t i = 0; i < 4; ++i)
            fields[i]->SetValue(c.typed[i]);
        EXPECT_FALSE(dialog.OnValidate()) << c.name;
        EXPECT_STREQ(fields[c.field]->Value(), c.corrected) << c.name;
        EXPECT_TRUE(dialog.OnValidate()) << c.name << ": the corrected fields pass";
    }
}

TEST_F(RescaleKeys, TheWholeDocumentAsksFirstAndNoKeepsTheDialogOpen)
{
    KavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    layer->fRotationZ.SetValue(5, 1.0f);
    layer->fRotationZ.SetValue(10, 2.0f);
    // Gives the document an undo step, so that the final check shows that the confirmed rescale
    // removed it.
    doc.PrepUndo(layer);
    // The first callback edits the shown dialog and the second reports the keys, which the run
    // records after the first OK. That OK is answered with No, so the keys must be unchanged and
    // the dialog still open before the second one goes through.
    const WholeDocumentRun run = RunWholeDocument<ScaleKeysDlog>(
        doc, [](ScaleKeysDlog& shown) { shown.NewEndField()->SetValue(20); },
        [&] { return KeyFrames(layer->fRotationZ); });
    EXPECT_EQ(run.result, MSG_OK);
    EXPECT_TRUE(run.boxesDisabled);
    EXPECT_TRUE(run.openAfterFirstOk);
    EXPECT_EQ(run.keysAfterFirstOk, (Frames { 0, 5, 10 })) << "nothing changed by No";
    ExpectConfirmations("Are you sure you want to rescale all animation in the document?");
    // The end field keeps its default, the last key at 10, and the new end is 20. The factor is 2,
    // so 5 goes to 10 and 10 to 20.
    EXPECT_EQ(KeyFrames(layer->fRotationZ), (Frames { 0, 10, 20 }));
    EXPECT_FALSE(doc.IsUndoable());
}
