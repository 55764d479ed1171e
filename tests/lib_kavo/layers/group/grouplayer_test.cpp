// The group's child list: adding, inserting and removing, lookups, frames passed down, depth
// sorting, its channel entries and what it passes on to every child.
#include "lib_kavo/layers/group/grouplayer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/application/printscripterror.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Checks how a group keeps two lists in step: the stored children, and fDepthLayers, the order
// they are drawn in. Tests build named children on the heap and hand them to a group, which
// deletes them with itself unless they are removed first. They then change frames, sorting flags
// or ordering texts and read the drawing order back as a string of names. That order is refreshed
// by a sort, so a test that sets a flag or key directly must still move the document's frame or
// call a sort before it looks. Recording children and a replaced icon lookup expose calls that
// leave no other trace.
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
    // Frame 6 plus the group's offset 4 gives 10. The child joins after this call and no frame
    // change follows, so its 10 + 1 = 11 has to be set by AddLayer itself.
    doc.SetCurFrame(6);
    ASSERT_EQ(group->curFrame, 10);
    MeshLayer* child = Named("a");
    child->timingOffset = 1;
    EXPECT_TRUE(group->AddLayer(child));
    EXPECT_EQ(child->Parent(), group);
    EXPECT_EQ(child->Document(), &doc);
    EXPECT_EQ(child->curFrame, 11) << "the group's local frame 6 plus both offsets";
    // Null is refused with false, and neither the stored list nor the drawing order grows.
    EXPECT_FALSE(group->AddLayer(nullptr));
    EXPECT_EQ(group->CountLayers(), 1);
    ASSERT_EQ(group->fDepthLayers.size(), 1u);

    // A document set later reaches every layer below.
    GroupLayer* inner = new GroupLayer;
    MeshLayer* deep = new MeshLayer;
    // Filled while it has no document yet, so adding inner to the group below has to carry the
    // document down two levels to reach deep.
    inner->AddLayer(deep);
    group->AddLayer(inner);
    EXPECT_EQ(deep->Document(), &doc);
    EXPECT_EQ(inner->fSortDocument, &doc);
}

// A loop in the tree would make every walk endless, and a child listed twice would be deleted
// twice: the group refuses both, by adding and by inserting alike.
TEST(GroupLayerTest, AGroupRefusesItselfItsAncestorsAndItsOwnChildren)
{
    // The outermost group is on the stack and the rest hang below it on the heap, so leaving the
    // test deletes the whole chain once.
    GroupLayer outer;
    GroupLayer* middle = new GroupLayer;
    GroupLayer* inner = new GroupLayer;
    ASSERT_TRUE(outer.AddLayer(middle));
    ASSERT_TRUE(middle->AddLayer(inner));
    MeshLayer* leaf = Named("leaf");
    ASSERT_TRUE(inner->AddLayer(leaf));

    // In turn: the group itself, its parent, its grandparent, and a layer it already holds.
    EXPECT_FALSE(inner->AddLayer(inner));
    EXPECT_FALSE(inner->AddLayer(middle));
    EXPECT_FALSE(inner->AddLayer(&outer));
    EXPECT_FALSE(inner->AddLayer(leaf));
    // The result of InsertLayer is not looked at here, so a refusal shows in the unchanged counts
    // and parents. The first call names a valid neighbour, the second none at all, so neither way
    // of choosing a position gets round the check.
    inner->InsertLayer(middle, leaf, true);
    inner->InsertLayer(leaf, nullptr, false);
    EXPECT_EQ(inner->CountLayers(), 1);
    EXPECT_EQ(middle->CountLayers(), 1);
    EXPECT_EQ(inner->Parent(), middle);
    EXPECT_EQ(middle->Parent(), &outer);
}

TEST(GroupLayerTest, InsertingBesideANeighbourOrAtTheEnds)
{
    GroupLayer group;
    KavoLayer* a = Named("a");
    KavoLayer* b = Named("b");
    group.AddLayer(a);
    group.AddLayer(b);
    KavoLayer* before = Named("before b");
    // Inserting before b gives a, before b, b. Inserting after a then gives a, after a, before b,
    // b.
    group.InsertLayer(before, b, false);
    KavoLayer* after = Named("after a");
    group.InsertLayer(after, a, true);
    // A layer outside the group is no usable neighbour, so the flag alone picks the end: false
    // appends and true puts the new layer in front.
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
    // Inserting refreshes the drawing order as well, without a separate sort call.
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
    // The false skips the refresh, which makes the loop below meaningful: the child has to leave
    // fDepthLayers at once, or a draw before the next sort would follow a pointer to a layer the
    // caller may have deleted.
    group->RemoveLayer(child, false);
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(child->Document(), &doc);
    EXPECT_EQ(group->CountLayers(), 1);
    // Even without a refresh the drawing order no longer holds the removed child.
    for (KavoLayer* drawn : group->fDepthLayers)
        EXPECT_NE(drawn, child);
    // The child is no longer listed, so a second removal changes nothing and b stays.
    group->RemoveLayer(child, true);
    EXPECT_EQ(group->CountLayers(), 1);
    // A removed layer belongs to the caller again; the group will not delete it.
    delete child;
}

TEST(GroupLayerTest, LookupsReportOutOfRangeAndSearchOnlyDirectChildren)
{
    // The recorded errors are shared through free functions, so leftovers from earlier code would
    // shift the count and the indexes checked below.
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

    // Three direct children make 0 to 2 the valid range, so 3 is the first index past the end.
    // Four lookups follow but three errors, because depth 0 is valid.
    EXPECT_EQ(group.Layer(-1), nullptr);
    EXPECT_EQ(group.Layer(3), nullptr);
    EXPECT_EQ(group.LayerByDepth(3), nullptr);
    EXPECT_EQ(group.LayerByDepth(0), first);
    ASSERT_EQ(RecordedScriptErrorCount(), 3);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "GroupLayer:Layer - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "GroupLayer:Layer - out of range");
    EXPECT_STREQ(RecordedScriptError(2).Buffer(), "GroupLayer:LayerByDepth - out of range");
    ClearRecordedScriptErrors();

    // With two children of the same name the first in stored order wins. Names are compared with
    // their case, and the search does not go down into inner.
    EXPECT_EQ(group.LayerByName("twin"), first);
    EXPECT_EQ(group.LayerByName("deep"), nullptr);
    EXPECT_EQ(group.LayerByName("Twin"), nullptr);
    EXPECT_EQ(group.LayerIndex(second), 2);
    EXPECT_EQ(group.LayerIndex(deep), -1);
    // Unlike LayerIndex, which gives -1 for deep, this test follows the tree below the group. A
    // group does not count as its own child.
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
    // Hidden from frame 0 on, so the group's move to 8 passes this child by and it stays at 0.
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
    // The frame is set on the inner group and not on the particle layer, so a plain group has to
    // notice that it sits below one before it skips a hidden child.
    inner->SetCurFrame(8);
    EXPECT_EQ(emitted->curFrame, 8);
}

TEST(GroupLayerTest, DepthSortingPutsTheFarthestFirstAndKeepsNearTies)
{
    GroupLayer group;
    // The twin is a distinct float, 0.0000005 farther than -2. A strict comparison would draw it
    // before "far"; the tolerance treats the two as equal and keeps their stored order.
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

    // Without a document the eye is at z 1.7321, so the child at -2 is 3.7321 away and still comes
    // first when distance replaces depth.
    group.SetDistanceSorted(true);
    group.FullDepthSort(nullptr);
    EXPECT_STREQ(group.LayerByDepth(0)->Name(), "far");
    EXPECT_STREQ(group.LayerByDepth(4)->Name(), "nearest") << "1.7321 from the eye at z 1.7321";

    group.SetDepthSorted(false);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(group.LayerByDepth(i)->Name(), names[i]) << "unsorted, the stored order";
}

namespace {

// Makes a value for the ordering channel. Such a text lists stored child indexes in drawing order,
// each closed by a bar: "2|0|1|" draws child 2 first, then 0, then 1.
QV_String Text(const char* text)
{
    QV_String value;
    value.Set(text);
    return value;
}

// A group with children named 0 to count-1 and its layer ordering switched on.
void FillOrdered(GroupLayer& group, int32_t count)
{
    // Each name equals the child's stored index, so a drawing order reads back as a row of
    // indexes. This stays readable up to ten children, while the names have one digit.
    for (int32_t i = 0; i < count; ++i)
        group.AddLayer(Named(std::to_string(i).c_str()));
    group.fLayerOrderingOn = true;
}

// The document sorts its groups after each frame change; a lone group is sorted by hand.
void MoveTo(GroupLayer& group, int32_t frame)
{
    // The frame comes first because the sort takes the ordering text of the group's current frame.
    group.SetCurFrame(frame);
    group.DepthSort(nullptr);
}

// Joins the names from the first drawn to the last: "3210" means child 3 is drawn first and ends
// up behind the others.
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
    // The new child lands at index 1. Indexes from 1 up grow by one, turning 2|0|1 into 3|0|2, and
    // the new index 1 goes in as field 1, giving 3|1|0|2. The key at frame 10 gets the same
    // treatment although it is not the current one.
    group.InsertLayer(Named("new"), group.Layer(1), false);
    EXPECT_STREQ(group.fLayerOrdering.GetValue(0).Buffer(), "3|1|0|2|");
    EXPECT_STREQ(group.fLayerOrdering.GetValue(10).Buffer(), "0|1|2|3|");
    group.AddLayer(Named("last"));
    EXPECT_STREQ(group.fLayerOrdering.GetValue(0).Buffer(), "3|1|0|2|4|") << "a text of exactly four fields";
    MeshLayer stranger;
    // Landing at 0 raises every index, so 3|1|0|2|4 becomes 4|2|1|3|5 with 0 put in front.
    group.InsertLayer(Named("front"), &stranger, true);
    EXPECT_STREQ(group.fLayerOrdering.GetValue(0).Buffer(), "0|4|2|1|3|5|") << "landed at index 0";

    // Removing renumbers nothing; neither does adding while reading or with depth sorting on.
    KavoLayer* removed = group.Layer(0);
    // Afterwards six fields describe five children, so whoever reads an ordering text has to cope
    // with indexes beyond the list.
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
    // Replaces the value at frame 0, so the channel still has one key and the text is ignored even
    // at frame 5.
    group.fLayerOrdering.SetValue(0, Text("3|2|1|0|"));
    MoveTo(group, 5);
    EXPECT_EQ(DrawingOrder(group), "0123") << "one key at frame 0: the stored order";

    // A second key makes the ordering count. Frame 5 still lies before it and takes the text from
    // frame 0, while frame 12 takes this one.
    group.fLayerOrdering.SetValue(10, Text("2|2|9|x|"));
    MoveTo(group, 5);
    EXPECT_EQ(DrawingOrder(group), "3210");
    MoveTo(group, 12);
    // 2 once; 9 is out of range and x unreadable, so they stand for positions 2 and 3.
    EXPECT_EQ(DrawingOrder(group), "230" "1");
    MoveTo(group, 0);
    EXPECT_EQ(DrawingOrder(group), "0123") << "frame 0 keeps the stored order";

    // The first field names child 1 and the empty one brings in no further child, so 0, 2 and 3
    // follow.
    group.fLayerOrdering.SetValue(20, Text("1||"));
    MoveTo(group, 25);
    EXPECT_EQ(DrawingOrder(group), "1023") << "unnamed children follow in stored order";

    // Switching off also thins the channel: of the keys at 0, 10 and 20 one is left.
    group.EnableLayerOrdering(false);
    EXPECT_EQ(group.fLayerOrdering.CountKeys(), 1);
    EXPECT_FALSE(group.IsLayerOrdered());
}

TEST(GroupLayerOrderingTest, HidingAllTurnsTheFirstDrawnChildIntoTheMask)
{
    // With no child to turn into the mask, the mode is still stored.
    GroupLayer empty;
    empty.SetGroupMask(GROUP_MASK_HIDE_ALL);
    EXPECT_EQ(empty.GetGroupMask(), GROUP_MASK_HIDE_ALL);

    GroupLayer group;
    FillOrdered(group, 2);
    group.SetGroupMask(GROUP_MASK_HIDE_ALL);
    EXPECT_EQ(group.Layer(0)->masking, MM_ADD_MASK);
    EXPECT_EQ(group.Layer(1)->masking, MM_MASKED);
    // A masking mode changed by hand has to survive later switches. The group goes from hide all
    // through show all back to hide all, and child 0 is not made the mask again.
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
    // No sort by hand here: the document's frame change has to do it. Frame 12 is past the last
    // key and keeps its text, and going back to 3 brings the first key's order back.
    doc.SetCurFrame(12);
    EXPECT_EQ(DrawingOrder(*group), "210");
    doc.SetCurFrame(3);
    EXPECT_EQ(DrawingOrder(*group), "012");
}

namespace {

// A child that writes down what reaches it: its deletion (and whether its group still held it
// then), media refreshes and gatherings.
class WatchedLayer : public MeshLayer {
public:
    WatchedLayer(const char* name, std::vector<std::string>& log) : fLog(log) { SetName(name); }
    // Runs before the base destructors, so the parent link can still be read. A null parent makes
    // the cast null and counts as not held.
    ~WatchedLayer() override
    {
        auto* group = dynamic_cast<GroupLayer*>(Parent());
        bool held = group && group->LayerIndex(this) >= 0;
        fLog.push_back(std::string("delete ") + name.Buffer() + (held ? " (still held)" : ""));
    }
    // Logs without calling the base, so an entry shows just that the call arrived.
    void RefreshMedia() override { fLog.push_back(std::string("refresh ") + name.Buffer()); }
    void GatherMedia(const char* folder) override
    {
        fLog.push_back(std::string("gather ") + name.Buffer() + " " + folder);
    }

private:
    // Written to from the destructor, so the log has to outlive the layer. Tests declare it before
    // the group that owns the layers.
    std::vector<std::string>& fLog;
};

} // namespace

TEST(GroupLayerTest, TheGroupDeletesItsChildrenLastToFirstEachOutOfTheListFirst)
{
    std::vector<std::string> log;
    {
        // The inner scope ends the group before the log is compared. Deletion starts with c, then
        // inner takes b2 and b1 with it, then a. No entry may carry the "still held" note. The
        // inner group is a plain one and logs nothing itself.
        GroupLayer group;
        group.AddLayer(new WatchedLayer("a", log));
        GroupLayer* inner = new GroupLayer;
        group.AddLayer(inner);
        inner->AddLayer(new WatchedLayer("b1", log));
        inner->AddLayer(new WatchedLayer("b2", log));
        group.AddLayer(new WatchedLayer("c", log));
        EXPECT_EQ(group.fPhysicsWorld, nullptr) << "no world until physics runs";
        EXPECT_EQ(group.fPhysicsListener, nullptr);
    }
    const std::vector<std::string> expected = {"delete c", "delete b2", "delete b1", "delete a"};
    EXPECT_EQ(log, expected);
}

TEST(GroupLayerTest, MediaCallsReachEveryChildAtAnyDepth)
{
    std::vector<std::string> log;
    GroupLayer group;
    group.AddLayer(new WatchedLayer("a", log));
    GroupLayer* inner = new GroupLayer;
    group.AddLayer(inner);
    inner->AddLayer(new WatchedLayer("b", log));
    group.RefreshMedia();
    EXPECT_EQ(log, (std::vector<std::string> {"refresh a", "refresh b"}));

    // The group's own files are gathered too.
    test::TempFolder source("velmo_groupmedia");
    test::TempFolder target("velmo_groupgathered");
    test::WriteFile(source.Join("tint.png"), "not really a picture");
    // The image is set on the nested group, so gathering must reach the files of groups further
    // down. The file is copied as it is, and the stored path becomes relative to the target
    // folder.
    inner->SetHsvImage(source.Join("tint.png").c_str());
    log.clear();
    group.GatherMedia(target.Path().c_str());
    EXPECT_EQ(log, (std::vector<std::string> {"gather a " + target.Path(), "gather b " + target.Path()}));
    EXPECT_STREQ(inner->HsvImage().Buffer(), "Images/tint.png");
    EXPECT_EQ(test::ReadFile(target.Join("Images/tint.png")), "not really a picture");
}

TEST(GroupLayerTest, TheTwoOwnChannelEntriesComeFirstAndTheBaseEntriesFollow)
{
    std::vector<std::string> icons;
    // The lookup lambda captures nothing, so it reaches the local list through this static
    // pointer.
    static std::vector<std::string>* asked = nullptr;
    asked = &icons;
    KavoLayerChannel::LookupIcon = [](const char* icon) -> const QV_BaseImage* {
        asked->push_back(icon);
        return nullptr;
    };
    GroupLayer group;
    // Two entries of its own plus the base layer's 26.
    ASSERT_EQ(group.NumChannels(), 28);
    struct Entry {
        int32_t id;
        int32_t channelID;
        const char* icon;
        const char* name;
        bool a, b, c, d;
    };
    const Entry entries[] = {
        {0, 10070, "channel_layer_ordering", "Layer Ordering", true, false, false, false},
        {1, 10071, "channel_physics", "Enable Physics", true, true, true, true},
    };
    for (const Entry& e : entries) {
        KavoLayerChannel info;
        // These start out opposite to the expected values, so the checks below fail if
        // GetChannelInfo leaves one of them untouched.
        info.selectionBased = true;
        info.displayFlagE = true;
        info.subChannelCount = 5;
        icons.clear();
        group.GetChannelInfo(e.id, info);
        EXPECT_EQ(info.channelID, e.channelID) << e.id;
        EXPECT_EQ(icons, std::vector<std::string> {e.icon}) << e.id;
        EXPECT_STREQ(info.name.Buffer(), e.name) << e.id;
        EXPECT_EQ(info.separatorAfter, e.a) << e.id;
        EXPECT_EQ(info.drawAsBar, e.b) << e.id;
        EXPECT_EQ(info.clickToggles, e.c) << e.id;
        EXPECT_EQ(info.displayFlagD, e.d) << e.id;
        EXPECT_FALSE(info.displayFlagE) << e.id;
        EXPECT_FALSE(info.selectionBased) << e.id;
        EXPECT_EQ(info.subChannelCount, 1) << e.id;
        // With a single sub-channel, index 1 is already past the end and gives null.
        EXPECT_EQ(group.Channel(e.id, 1, nullptr), nullptr) << e.id;
    }
    // The hook is shared, and left in place it would write into a list that is gone once this test
    // returns.
    KavoLayerChannel::LookupIcon = nullptr;
    // The all-channels entry (27) also counts the group's two; see the base table's tests.
    KavoLayer base;
    for (int32_t id = 2; id < 27; ++id) {
        KavoLayerChannel own;
        KavoLayerChannel expected;
        group.GetChannelInfo(id, own);
        base.GetChannelInfo(id - 2, expected);
        EXPECT_EQ(own.channelID, expected.channelID) << id;
        EXPECT_EQ(own.subChannelCount, expected.subChannelCount) << id;
    }
    // The base entry 14 is the alpha channel, so it appears at 16 behind the group's own two.
    EXPECT_EQ(group.Channel(2 + 14, 0, nullptr), &group.fAlpha);
}

namespace {

// The farthest child comes first when sorting is on, so "ab" says that a was judged farther away
// than b.
std::string DepthNames(const GroupLayer& group)
{
    std::string order;
    for (KavoLayer* child : group.fDepthLayers)
        order += child->name.Buffer();
    return order;
}

} // namespace

TEST(GroupLayerTest, TheEyeAndTheViewDirectionComeFromTheDocumentsCameraOrOutsideView)
{
    struct Case {
        const char* what;
        QV_Vector3 camera;
        QV_Vector2 tiltPan;
        bool distance;
        const char* order;
    };
    // a stands at (-1, -0.5), b at (1, 0.5), stored b first; the farthest is drawn first.
    const Case cases[] = {
        {"straight ahead, both as far", QV_Vector3(0.0f, 0.0f, 1.7321f), QV_Vector2(0.0f, 0.0f), false, "ba"},
        {"panned to look along -x", QV_Vector3(0.0f, 0.0f, 1.7321f), QV_Vector2(0.0f, 1.5707963f), false, "ab"},
        {"panned to look along +x", QV_Vector3(0.0f, 0.0f, 1.7321f), QV_Vector2(0.0f, -1.5707963f), false, "ba"},
        {"tilted to look up", QV_Vector3(0.0f, 0.0f, 1.7321f), QV_Vector2(1.5707963f, 0.0f), false, "ba"},
        {"tilted to look down", QV_Vector3(0.0f, 0.0f, 1.7321f), QV_Vector2(-1.5707963f, 0.0f), false, "ab"},
        {"distance from a camera on the right", QV_Vector3(3.0f, 0.0f, 1.7321f), QV_Vector2(0.0f, 0.0f), true, "ab"},
        {"distance from a camera on the left", QV_Vector3(-3.0f, 0.0f, 1.7321f), QV_Vector2(0.0f, 0.0f), true, "ba"},
    };
    for (const Case& c : cases) {
        KavoDoc doc;
        GroupLayer* group = new GroupLayer;
        doc.AddLayer(group);
        MeshLayer* b = Named("b");
        b->fTranslation.SetValue(0, QV_Vector3(1.0f, 0.5f, 0.0f));
        MeshLayer* a = Named("a");
        a->fTranslation.SetValue(0, QV_Vector3(-1.0f, -0.5f, 0.0f));
        group->AddLayer(b);
        group->AddLayer(a);
        group->fDepthSort = true;
        group->fDistanceSort = c.distance;
        doc.fCameraTrack.SetValue(0, c.camera);
        doc.fCameraPanTilt.SetValue(0, c.tiltPan);
        doc.SetCurFrame(0);
        EXPECT_EQ(DepthNames(*group), c.order) << c.what;
        // A group that was never given a document looks from (0, 0, 1.7321) down -z.
        GroupLayer lone;
        MeshLayer* loneB = Named("b");
        loneB->fTranslation.SetValue(0, QV_Vector3(1.0f, 0.5f, 0.0f));
        MeshLayer* loneA = Named("a");
        loneA->fTranslation.SetValue(0, QV_Vector3(-1.0f, -0.5f, 0.0f));
        lone.AddLayer(loneB);
        lone.AddLayer(loneA);
        // Set before SetDepthSorted, because that call sorts at once. Both children are equally
        // far from the default eye, by depth and by distance, so the stored order "ba" remains.
        lone.fDistanceSort = c.distance;
        lone.SetDepthSorted(true);
        EXPECT_EQ(DepthNames(lone), "ba") << c.what;
    }

    // An outside view replaces the camera: seen from its eye by distance, the nearer one last.
    for (float pan : {1.5707963f, -1.5707963f}) {
        KavoDoc doc;
        GroupLayer* group = new GroupLayer;
        doc.AddLayer(group);
        MeshLayer* b = Named("b");
        b->fTranslation.SetValue(0, QV_Vector3(1.0f, 0.5f, 0.0f));
        MeshLayer* a = Named("a");
        a->fTranslation.SetValue(0, QV_Vector3(-1.0f, -0.5f, 0.0f));
        group->AddLayer(b);
        group->AddLayer(a);
        group->fDepthSort = true;
        group->fDistanceSort = true;
        doc.fOutsideView[0] = true;
        doc.fOutsidePan[0] = pan;
        doc.fOutsideDistance[0] = 5.0f;
        doc.SetCurFrame(0);
        QV_Vector3 eye;
        QV_Vector3 direction;
        doc.GetEyeAndDirection(eye, direction);
        ASSERT_GT(std::fabs(eye.x), 4.0f) << "the outside eye stands to one side";
        // The expected order follows from the side the eye really stands on, so the test does not
        // fix which sign of pan leads where. From the right, b at x = 1 is nearer and is drawn
        // last.
        EXPECT_EQ(DepthNames(*group), eye.x > 0.0f ? "ab" : "ba") << pan;
    }
}

TEST(GroupLayerTest, PlainGroupsAndBoneLayersSortTheirChildrenButSwitchAndParticleLayersDoNot)
{
    GroupLayer top;
    GroupLayer* kinds[] = {new GroupLayer, new BoneLayer, new SwitchLayer, new ParticleLayer};
    for (GroupLayer* kind : kinds) {
        MeshLayer* near = Named("n");
        near->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, 1.0f));
        MeshLayer* far = Named("f");
        far->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, -1.0f));
        kind->AddLayer(near);
        kind->AddLayer(far);
        top.AddLayer(kind);
        // Set directly after both children are in, so nothing is sorted until the call on top,
        // which has to pass the sort down to each kind.
        kind->fDepthSort = true;
    }
    top.DepthSort(nullptr);
    EXPECT_EQ(DepthNames(*kinds[0]), "fn");
    EXPECT_EQ(DepthNames(*kinds[1]), "fn");
    EXPECT_EQ(DepthNames(*kinds[2]), "nf");
    EXPECT_EQ(DepthNames(*kinds[3]), "nf");
}

TEST(GroupLayerOrderingTest, OnlyPlainGroupsAndBoneLayersWithAKeyAndNoDepthSortingAreOrdered)
{
    struct Case {
        const char* what;
        int32_t type;
        bool depthSorted;
        bool keyed;
        bool ordered;
    };
    const Case cases[] = {
        {"group", LT_GROUP, false, true, true},
        {"bone layer", LT_BONE, false, true, true},
        {"switch layer", LT_SWITCH, false, true, false},
        {"particle layer", LT_PARTICLE, false, true, false},
        {"depth-sorted group", LT_GROUP, true, true, false},
        {"group without keys", LT_GROUP, false, false, false},
    };
    for (const Case& c : cases) {
        // The pointer owns the layer; group is a second view of it. The cast also has to succeed
        // for switch and particle layers, which are groups too.
        std::unique_ptr<KavoLayer> layer(KavoLayer::CreateLayerOfType(c.type));
        auto* group = dynamic_cast<GroupLayer*>(layer.get());
        ASSERT_NE(group, nullptr) << c.what;
        group->fDepthSort = c.depthSorted;
        if (!c.keyed) {
            // Only a channel block can leave a channel without keys.
            QV_MemStream stream;
            test::FillStream(stream, "[\nkeys 0\n]\n");
            ASSERT_TRUE(group->fLayerOrdering.Load(stream, true)) << stream.ErrorText().Buffer();
        }
        ASSERT_EQ(group->fLayerOrdering.CountKeys(), c.keyed ? 1 : 0) << c.what;
        group->EnableLayerOrdering(true);
        EXPECT_EQ(group->IsLayerOrdered(), c.ordered) << c.what;
        // The flag is needed on top of the other conditions, so clearing it ends the ordering for
        // the kinds that had it.
        group->fLayerOrderingOn = false;
        EXPECT_FALSE(group->IsLayerOrdered()) << c.what;
    }
}

TEST(GroupLayerTest, ChildrenAddedWithoutARefreshWaitForTheNextSortAndAnyDepthIsValid)
{
    GroupLayer group;
    group.fDepthSort = true;
    MeshLayer* near = Named("near");
    near->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, 1.0f));
    group.AddLayer(near);
    MeshLayer* far = Named("far");
    far->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, -1.0f));
    group.AddLayer(far, false);
    EXPECT_EQ(DepthNames(group), "near") << "not sorted in yet";
    EXPECT_EQ(far->Parent(), &group);
    group.FullDepthSort(nullptr);
    EXPECT_EQ(DepthNames(group), "farnear");

    GroupLayer* inner = new GroupLayer;
    BoneLayer* bones = new BoneLayer;
    MeshLayer* deep = Named("deep");
    group.AddLayer(inner);
    inner->AddLayer(bones);
    bones->AddLayer(deep);
    MeshLayer stranger;
    EXPECT_TRUE(group.IsLayerValid(deep));
    EXPECT_TRUE(group.IsLayerValid(bones));
    EXPECT_FALSE(group.IsLayerValid(&stranger));
    EXPECT_FALSE(bones->IsLayerValid(inner));
    // The walk raises the counter once per layer, parents before their children: near 11, far 12,
    // inner 13, bones 14, deep 15.
    int32_t counter = 10;
    EXPECT_EQ(group.LayerAbsoluteID(deep, counter), 15) << "near, far, inner, bones, deep after 10";
    // The walk advances the caller's counter, so it is set back before each new search.
    counter = 10;
    EXPECT_EQ(group.LayerByAbsoluteID(14, counter), bones);
    counter = 0;
    EXPECT_EQ(group.LayerAbsoluteID(&stranger, counter), -1);
}
