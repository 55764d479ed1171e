// The group's child list: adding, inserting and removing, lookups, frames passed down and depth sorting.
#include "lib_kavo/layers/grouplayer.h"

#include <string>

#include "framework/core/application/printscripterror.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/meshlayer.h"
#include "lib_kavo/layers/particlelayer.h"

#include <gtest/gtest.h>

namespace {

// Checks a group's stored children against fDepthLayers, the list that gives their drawing order.
// Children are made on the heap and passed to a group, which owns them until they are removed. The
// tests then move frames, switch sorting or edit the ordering texts, and compare names or indexes
// with the result. Where no document is involved the sort has to be asked for after a frame
// change, while a document does it for its own groups.
MeshLayer* Named(const char* name)
{
    MeshLayer* layer = new MeshLayer;
    layer->SetName(name);
    return layer;
}

} // namespace

TEST(GroupLayerTest, AddedChildrenTakeTheGroupsParentDocumentAndLocalFrame)
{
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    group->timingOffset = 4;
    // The group stands at 6 + 4 = 10 before the child exists. AddLayer alone must bring the child
    // to 11, since no further frame change happens.
    doc.SetCurFrame(6);
    ASSERT_EQ(group->curFrame, 10);
    MeshLayer* child = Named("a");
    child->timingOffset = 1;
    EXPECT_TRUE(group->AddLayer(child));
    EXPECT_EQ(child->Parent(), group);
    EXPECT_EQ(child->Document(), &doc);
    EXPECT_EQ(child->curFrame, 11) << "the group's local frame 6 plus both offsets";
    EXPECT_FALSE(group->AddLayer(nullptr));
    EXPECT_EQ(group->CountLayers(), 1);
    ASSERT_EQ(group->fDepthLayers.size(), 1u);

    // A document set later reaches every layer below.
    GroupLayer* inner = new GroupLayer;
    MeshLayer* deep = new MeshLayer;
    // inner has no document at this point; it gets one when it joins the group, and has to hand it
    // on to deep.
    inner->AddLayer(deep);
    group->AddLayer(inner);
    EXPECT_EQ(deep->Document(), &doc);
    EXPECT_EQ(inner->fSortDocument, &doc);
}

TEST(GroupLayerTest, InsertingBesideANeighbourOrAtTheEnds)
{
    GroupLayer group;
    KavoLayer* a = Named("a");
    KavoLayer* b = Named("b");
    group.AddLayer(a);
    group.AddLayer(b);
    KavoLayer* before = Named("before b");
    group.InsertLayer(before, b, false);
    KavoLayer* after = Named("after a");
    group.InsertLayer(after, a, true);
    // Not a member of the group, so it cannot fix a position. The flag then decides between the
    // end for false and the front for true.
    MeshLayer stranger;
    KavoLayer* appended = Named("appended");
    group.InsertLayer(appended, &stranger, false);
    KavoLayer* first = Named("first");
    group.InsertLayer(first, &stranger, true);
    const char* expected[] = {"first", "a", "after a", "before b", "b", "appended"};
    ASSERT_EQ(group.CountLayers(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_STREQ(group.Layer(i)->Name(), expected[i]);
        EXPECT_EQ(group.Layer(i)->Parent(), &group);
    }
    EXPECT_EQ(group.fDepthLayers.size(), 6u);
}

TEST(GroupLayerTest, RemovingKeepsTheDocumentLinkAndLeavesNothingBehind)
{
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    MeshLayer* child = Named("a");
    group->AddLayer(child);
    group->AddLayer(Named("b"));
    // Skips the refresh, yet the pointer must be gone from the drawing order, because the caller
    // is free to delete the child from here on.
    group->RemoveLayer(child, false);
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(child->Document(), &doc);
    EXPECT_EQ(group->CountLayers(), 1);
    // Even without a refresh the drawing order no longer holds the removed child.
    for (KavoLayer* drawn : group->fDepthLayers)
        EXPECT_NE(drawn, child);
    // Removing a layer the group no longer holds leaves b alone.
    group->RemoveLayer(child, true);
    EXPECT_EQ(group->CountLayers(), 1);
    delete child;
}

TEST(GroupLayerTest, LookupsReportOutOfRangeAndSearchOnlyDirectChildren)
{
    ClearRecordedScriptErrors();
    GroupLayer group;
    GroupLayer* inner = new GroupLayer;
    inner->SetName("inner");
    KavoLayer* first = Named("twin");
    KavoLayer* second = Named("twin");
    KavoLayer* deep = Named("deep");
    group.AddLayer(first);
    group.AddLayer(inner);
    group.AddLayer(second);
    inner->AddLayer(deep);

    // Indexes 0 to 2 are valid for the three direct children; deep is not counted. Each failed
    // lookup returns null and records one error.
    EXPECT_EQ(group.Layer(-1), nullptr);
    EXPECT_EQ(group.Layer(3), nullptr);
    EXPECT_EQ(group.LayerByDepth(3), nullptr);
    EXPECT_EQ(group.LayerByDepth(0), first);
    ASSERT_EQ(RecordedScriptErrorCount(), 3);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "GroupLayer:Layer - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "GroupLayer:Layer - out of range");
    EXPECT_STREQ(RecordedScriptError(2).Buffer(), "GroupLayer:LayerByDepth - out of range");
    ClearRecordedScriptErrors();

    EXPECT_EQ(group.LayerByName("twin"), first);
    EXPECT_EQ(group.LayerByName("deep"), nullptr);
    EXPECT_EQ(group.LayerByName("Twin"), nullptr);
    EXPECT_EQ(group.LayerIndex(second), 2);
    EXPECT_EQ(group.LayerIndex(deep), -1);
    // Follows the tree to any level below the group, where LayerIndex stops at the direct
    // children.
    EXPECT_TRUE(group.IsMyChild(deep));
    EXPECT_TRUE(group.IsMyChild(inner));
    EXPECT_FALSE(inner->IsMyChild(first));
    EXPECT_FALSE(group.IsMyChild(&group));
    EXPECT_EQ(RecordedScriptErrorCount(), 0) << "lookups by name and pointer are silent";
}

TEST(GroupLayerTest, ChildrenMoveWithTheGroupWhenTheyAreShownAndAlwaysInsideParticles)
{
    GroupLayer group;
    MeshLayer* shown = Named("shown");
    MeshLayer* hidden = Named("hidden");
    group.AddLayer(shown);
    group.AddLayer(hidden);
    // Set before the move, so the group leaves this child at frame 0 while the visible one goes to
    // 8.
    hidden->fVisibility.SetValue(0, false);
    group.SetCurFrame(8);
    EXPECT_EQ(shown->curFrame, 8);
    EXPECT_EQ(hidden->curFrame, 0);

    ParticleLayer particles;
    GroupLayer* inner = new GroupLayer;
    particles.AddLayer(inner);
    MeshLayer* emitted = Named("emitted");
    inner->AddLayer(emitted);
    emitted->fVisibility.SetValue(0, false);
    // Moving the inner group directly shows that the exception for hidden children holds for a
    // plain group below a particle layer, not just for the particle layer's own children.
    inner->SetCurFrame(8);
    EXPECT_EQ(emitted->curFrame, 8);
}

TEST(GroupLayerTest, DepthSortingPutsTheFarthestFirstAndKeepsNearTies)
{
    GroupLayer group;
    // The two values around -2 differ by 0.0000005, which the sort treats as a tie. Their stored
    // order decides, so "far" stays before its slightly farther twin.
    float depths[] = {0.5f, -2.0f, 0.0f, -2.0000005f, 1.0f};
    const char* names[] = {"near", "far", "middle", "far twin", "nearest"};
    for (int i = 0; i < 5; ++i) {
        MeshLayer* child = Named(names[i]);
        child->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, depths[i]));
        group.AddLayer(child);
    }
    group.SetCurFrame(0);
    group.SetDepthSorted(true);
    const char* expected[] = {"far", "far twin", "middle", "near", "nearest"};
    ASSERT_EQ(group.fDepthLayers.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(group.LayerByDepth(i)->Name(), expected[i]);

    group.SetDistanceSorted(true);
    group.FullDepthSort(nullptr);
    EXPECT_STREQ(group.LayerByDepth(0)->Name(), "far");
    EXPECT_STREQ(group.LayerByDepth(4)->Name(), "nearest") << "1.7321 from the eye at z 1.7321";

    // Switching off rebuilds the drawing order straight away; no sort call is needed before it is
    // read.
    group.SetDepthSorted(false);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(group.LayerByDepth(i)->Name(), names[i]) << "unsorted, the stored order";
}

namespace {

// Wraps an ordering text, in which each field is a stored child index and its place is the drawing
// position.
QV_String Text(const char* text)
{
    QV_String value;
    value.Set(text);
    return value;
}

// A group with children named 0 to count-1 and its layer ordering switched on.
void FillOrdered(GroupLayer& group, int32_t count)
{
    // Naming children after their stored indexes lets the expected strings below be read as index
    // lists.
    for (int32_t i = 0; i < count; ++i)
        group.AddLayer(Named(std::to_string(i).c_str()));
    group.fLayerOrderingOn = true;
}

// The document sorts its groups after each frame change; a lone group is sorted by hand.
void MoveTo(GroupLayer& group, int32_t frame)
{
    // Sorting before the frame change would use the ordering text of the old frame.
    group.SetCurFrame(frame);
    group.DepthSort(nullptr);
}

std::string DrawingOrder(const GroupLayer& group)
{
    std::string order;
    for (KavoLayer* child : group.fDepthLayers)
        order += child->name.Buffer();
    return order;
}

} // namespace

TEST(GroupLayerOrderingTest, AddedAndInsertedChildrenRenumberEveryOrderingKey)
{
    GroupLayer group;
    FillOrdered(group, 3);
    group.fLayerOrdering.SetValue(0, Text("2|0|1|"));
    group.fLayerOrdering.SetValue(10, Text("0|1|2|"));
    // Index 1 is taken by the new child, so 2|0|1 is first raised to 3|0|2. The new index then
    // goes in at field 1, which gives 3|1|0|2.
    group.InsertLayer(Named("new"), group.Layer(1), false);
    EXPECT_STREQ(group.fLayerOrdering.GetValue(0).Buffer(), "3|1|0|2|");
    EXPECT_STREQ(group.fLayerOrdering.GetValue(10).Buffer(), "0|1|2|3|");
    group.AddLayer(Named("last"));
    EXPECT_STREQ(group.fLayerOrdering.GetValue(0).Buffer(), "3|1|0|2|4|") << "a text of exactly four fields";
    MeshLayer stranger;
    group.InsertLayer(Named("front"), &stranger, true);
    EXPECT_STREQ(group.fLayerOrdering.GetValue(0).Buffer(), "0|4|2|1|3|5|") << "landed at index 0";

    // Removing renumbers nothing; neither does adding while reading or with depth sorting on.
    KavoLayer* removed = group.Layer(0);
    // The text keeps its six fields for the five children left; it is not shortened.
    group.RemoveLayer(removed);
    delete removed;
    EXPECT_STREQ(group.fLayerOrdering.GetValue(0).Buffer(), "0|4|2|1|3|5|");
    group.fDepthSort = true;
    group.AddLayer(Named("sorted"));
    EXPECT_STREQ(group.fLayerOrdering.GetValue(0).Buffer(), "0|4|2|1|3|5|");
}

TEST(GroupLayerOrderingTest, TheOrderingTextOfTheFrameDecidesTheDrawingOrder)
{
    GroupLayer group;
    FillOrdered(group, 4);
    // One key is not enough to order by, so the reversed text has no effect until the key at frame
    // 10 joins it.
    group.fLayerOrdering.SetValue(0, Text("3|2|1|0|"));
    MoveTo(group, 5);
    EXPECT_EQ(DrawingOrder(group), "0123") << "one key at frame 0: the stored order";

    group.fLayerOrdering.SetValue(10, Text("2|2|9|x|"));
    MoveTo(group, 5);
    EXPECT_EQ(DrawingOrder(group), "3210");
    MoveTo(group, 12);
    // 2 once; 9 is out of range and x unreadable, so they stand for positions 2 and 3.
    EXPECT_EQ(DrawingOrder(group), "230" "1");
    MoveTo(group, 0);
    EXPECT_EQ(DrawingOrder(group), "0123") << "frame 0 keeps the stored order";

    // Child 1 is named, the empty field adds nobody, and the remaining children 0, 2 and 3 close
    // the list.
    group.fLayerOrdering.SetValue(20, Text("1||"));
    MoveTo(group, 25);
    EXPECT_EQ(DrawingOrder(group), "1023") << "unnamed children follow in stored order";

    // Drops two of the three keys along with the flag.
    group.EnableLayerOrdering(false);
    EXPECT_EQ(group.fLayerOrdering.CountKeys(), 1);
    EXPECT_FALSE(group.IsLayerOrdered());
}

TEST(GroupLayerOrderingTest, HidingAllTurnsTheFirstDrawnChildIntoTheMask)
{
    GroupLayer empty;
    empty.SetGroupMask(GROUP_MASK_HIDE_ALL);
    EXPECT_EQ(empty.GetGroupMask(), GROUP_MASK_HIDE_ALL);

    GroupLayer group;
    FillOrdered(group, 2);
    group.SetGroupMask(GROUP_MASK_HIDE_ALL);
    EXPECT_EQ(group.Layer(0)->masking, MM_ADD_MASK);
    EXPECT_EQ(group.Layer(1)->masking, MM_MASKED);
    // Undoes the mask by hand. Coming back from show all must not choose a mask child again, or a
    // user's own setting would be lost.
    group.Layer(0)->masking = MM_MASKED;
    group.SetGroupMask(GROUP_MASK_SHOW_ALL);
    group.SetGroupMask(GROUP_MASK_HIDE_ALL);
    EXPECT_EQ(group.Layer(0)->masking, MM_MASKED) << "only from no mask at all";
}

TEST(GroupLayerOrderingTest, TheDocumentsFrameChangesReorderItsGroups)
{
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    FillOrdered(*group, 3);
    group->fLayerOrdering.SetValue(0, Text("0|1|2|"));
    group->fLayerOrdering.SetValue(10, Text("2|1|0|"));
    // The document sorts the group as part of its frame change. Past the last key at 10 that key's
    // text still holds.
    doc.SetCurFrame(12);
    EXPECT_EQ(DrawingOrder(*group), "210");
    doc.SetCurFrame(3);
    EXPECT_EQ(DrawingOrder(*group), "012");
}
