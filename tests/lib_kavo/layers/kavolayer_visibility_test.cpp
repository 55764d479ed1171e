// Whether a layer is shown: its own flags and channels, its ancestors, and the switch layers above it.
#include "lib_kavo/layers/kavolayer.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

#include <gtest/gtest.h>

// In both calls the second argument separates the views: true asks about rendering, false about
// editing. A clear visible flag hides in both, editOnly drops the layer from rendering and
// renderOnly from editing.
TEST(KavoLayerVisibilityTest, EditOnlyAndRenderOnlyHideInTheOtherView)
{
    struct Case {
        bool visible;
        bool editOnly;
        bool renderOnly;
        bool shownRendering;
        bool shownEditing;
    };
    // Columns follow the struct: the last row has visible and renderOnly set, so it expects true
    // when rendering and false when editing.
    const Case cases[] = {
        {true, false, false, true, true},
        {false, false, false, false, false},
        {true, true, false, false, true},
        {true, false, true, true, false},
    };
    for (const Case& c : cases) {
        MeshLayer layer;
        layer.visible = c.visible;
        layer.editOnly = c.editOnly;
        layer.renderOnly = c.renderOnly;
        EXPECT_EQ(layer.IsVisibleAtFrame(nullptr, true, false, -1), c.shownRendering);
        EXPECT_EQ(layer.IsVisibleAtFrame(nullptr, false, false, -1), c.shownEditing);
    }
}

TEST(KavoLayerVisibilityTest, ChannelsDecideAtTheFrameAndNoOpacityHidesWhateverTheVisibilitySays)
{
    KavoDoc doc;
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    // A visibility key holds until the next one: frame 15 still reads the false from frame 10, and
    // frame 25 the true from frame 20. Frame 5 lies before the first key and is expected shown.
    layer->fVisibility.SetValue(10, false);
    layer->fVisibility.SetValue(20, true);
    layer->fAlpha.SetValue(30, 1.0f);
    // The cutoff lies between these two values: 0.000001 hides and 0.00001 shows. Visibility is
    // still true at frame 31 from the key at 20, so only the opacity can hide the layer there.
    layer->fAlpha.SetValue(31, 0.000001f);
    layer->fAlpha.SetValue(32, 0.00001f);
    EXPECT_TRUE(layer->IsVisibleAtFrame(&doc, true, false, 5));
    EXPECT_FALSE(layer->IsVisibleAtFrame(&doc, true, false, 15));
    EXPECT_TRUE(layer->IsVisibleAtFrame(&doc, true, false, 25));
    EXPECT_FALSE(layer->IsVisibleAtFrame(&doc, true, false, 31)) << "opacity at 1e-6 hides";
    EXPECT_TRUE(layer->IsVisibleAtFrame(&doc, true, false, 32));

    // A frame below 0 means the document's frame; the layer's offset shifts the channels.
    doc.fCurFrame = 15;
    EXPECT_FALSE(layer->IsVisibleAtFrame(&doc, true, false, -1));
    // The channels are now read at 15 + 10 = 25, past the key that turns visibility back on.
    layer->timingOffset = 10;
    EXPECT_TRUE(layer->IsVisibleAtFrame(&doc, true, false, -1));
}

TEST(KavoLayerVisibilityTest, AHiddenAncestorHidesEverythingBelow)
{
    GroupLayer outer;
    GroupLayer* inner = new GroupLayer;
    MeshLayer* layer = new MeshLayer;
    outer.AddLayer(inner);
    inner->AddLayer(layer);
    EXPECT_TRUE(layer->IsVisibleAtFrame(nullptr, true, false, 0));
    EXPECT_TRUE(layer->IsVisibleWithAncestors());
    // The opacity sits two levels above the mesh, so the check has to climb the whole parent chain
    // and not stop at the direct parent.
    outer.fAlpha.SetValue(0, 0.0f);
    EXPECT_FALSE(layer->IsVisibleAtFrame(nullptr, true, false, 0));
    EXPECT_TRUE(layer->IsVisibleWithAncestors()) << "only the flags count there";
    // Opacity is restored first so that the cleared flag on the inner group is the only thing left
    // that can hide the mesh.
    outer.fAlpha.SetValue(0, 1.0f);
    inner->visible = false;
    EXPECT_FALSE(layer->IsVisibleAtFrame(nullptr, true, false, 0));
    EXPECT_FALSE(layer->IsVisibleWithAncestors());
}

namespace {

// doc > switch "mouth" > {open (group) > {teeth, tongue}, closed, smile}; keys: 0 "closed",
// 10 "open", 20 "nobody".
class SwitchVisibilityTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each TEST_F, so added children, offsets, interpolation
    // mode and selection set in one test don't reach the next.
    void SetUp() override
    {
        mouth = new SwitchLayer;
        doc.AddLayer(mouth);
        open = new GroupLayer;
        open->SetName("open");
        closed = new MeshLayer;
        closed->SetName("closed");
        smile = new MeshLayer;
        smile->SetName("smile");
        // These two stay unnamed because the keys name direct children of the switch; they show or
        // hide through the group that holds them.
        teeth = new MeshLayer;
        tongue = new MeshLayer;
        mouth->AddLayer(open);
        mouth->AddLayer(closed);
        // Must be added last: the switch falls back to its last child when a key names none, and
        // the tests expect this one at frame 20 and later.
        mouth->AddLayer(smile);
        open->AddLayer(teeth);
        open->AddLayer(tongue);
        mouth->SetValue(0, "closed");
        mouth->SetValue(10, "open");
        mouth->SetValue(20, "nobody");
    }

    // Passing true for ignoreSwitch makes the keys bind strictly; false lets the selection, or a
    // null document, show children the keys leave out. Rendering is fixed to true, so "editing" in
    // the tests below refers to this argument alone.
    bool Shown(KavoLayer* layer, bool ignoreSwitch, int32_t frame, KavoDoc* document)
    {
        return layer->IsVisibleAtFrame(document, true, ignoreSwitch, frame);
    }

    KavoDoc doc;
    SwitchLayer* mouth;
    GroupLayer* open;
    KavoLayer* closed;
    KavoLayer* smile;
    KavoLayer* teeth;
    KavoLayer* tongue;
};

} // namespace

TEST_F(SwitchVisibilityTest, TheKeysPickOneChildAndTheLastWhenNoneIsNamed)
{
    // Frame 12 still holds the key from 10, and frame 25 holds "nobody" from 20, which matches no
    // child and so yields the last one.
    EXPECT_EQ(mouth->ActiveSwitchChild(0), closed);
    EXPECT_EQ(mouth->ActiveSwitchChild(12), open);
    EXPECT_EQ(mouth->ActiveSwitchChild(25), smile);
    SwitchLayer empty;
    EXPECT_EQ(empty.ActiveSwitchChild(0), nullptr);

    // Two children of one name: the first shows.
    MeshLayer* second = new MeshLayer;
    second->SetName("closed");
    // Appending also makes this the last child, so the fallback at frame 25 moves from smile to it
    // while frame 0 keeps the earlier match.
    mouth->AddLayer(second);
    EXPECT_EQ(mouth->ActiveSwitchChild(0), closed);
    EXPECT_EQ(mouth->ActiveSwitchChild(25), second);

    // The keys are read at the switch's own frame: its offset moves them.
    mouth->timingOffset = 10;
    EXPECT_EQ(mouth->ActiveSwitchChild(0), open);
    EXPECT_STREQ(mouth->GetValue(0).Buffer(), "open");
}

TEST_F(SwitchVisibilityTest, FollowingTheKeysStrictly)
{
    struct Case {
        KavoLayer* layer;
        int32_t frame;
        bool shown;
    };
    // The teeth and tongue rows check that the choice carries down to grandchildren: they show at
    // 10, when their group is picked, and teeth is hidden at 0.
    const Case cases[] = {
        {closed, 0, true},  {teeth, 0, false},   {smile, 0, false},   {teeth, 10, true},
        {tongue, 10, true}, {closed, 10, false}, {smile, 20, true},   {closed, 20, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.layer, true, c.frame, &doc), c.shown) << c.layer << " at " << c.frame;
    EXPECT_EQ(Shown(open, true, 10, &doc), true);
    EXPECT_EQ(Shown(open, true, 0, &doc), false);

    // With switch interpolation every child takes part.
    mouth->SetInterpMode(true);
    EXPECT_TRUE(Shown(smile, true, 0, &doc));
    EXPECT_TRUE(Shown(teeth, true, 0, &doc));
}

TEST_F(SwitchVisibilityTest, WhileEditingTheSelectedLayerAndItsSurroundingsStay)
{
    // Without a document every child shows while editing.
    EXPECT_TRUE(Shown(smile, false, 0, nullptr));
    EXPECT_TRUE(Shown(teeth, false, 0, nullptr));

    // With a document but no selection yet, the keys decide again: frame 0 picks "closed", so
    // smile is hidden.
    EXPECT_FALSE(Shown(smile, false, 0, &doc));
    doc.fSelLayer = smile;
    EXPECT_TRUE(Shown(smile, false, 0, &doc)) << "the selected layer";
    EXPECT_FALSE(Shown(teeth, false, 0, &doc));

    doc.fSelLayer = tongue;
    EXPECT_TRUE(Shown(open, false, 0, &doc)) << "the layer holding the selected one";
    EXPECT_TRUE(Shown(tongue, false, 0, &doc));
    // A sibling of the selected layer inside a hidden child: it passes the switch rule by lying
    // inside the switch's child, then that child shows because it holds the selection.
    EXPECT_TRUE(Shown(teeth, false, 0, &doc));
    // The selection has moved to tongue, so smile loses its exemption, while closed needs none
    // because the key at frame 0 names it.
    EXPECT_FALSE(Shown(smile, false, 0, &doc));
    EXPECT_TRUE(Shown(closed, false, 0, &doc));
}

TEST(KavoLayerVisibilityTest, TheEditingOverlayNeedsTheGlobalBitAndThenTheLayerOrItsSelection)
{
    // The flags are global to the process, so they are put back at the end for later tests. The
    // EXPECT checks carry on after a failure and reach that line; an ASSERT would return early and
    // skip it.
    int32_t saved = KavoGlobals::QualityFlags;
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    MeshLayer* child = new MeshLayer;
    doc.AddLayer(group);
    group->AddLayer(child);
    // Both layers' own switches are turned off so that, until the child's is turned on below, only
    // a selection can bring up the overlay.
    child->ShowConstructionCurves(false);
    group->ShowConstructionCurves(false);

    KavoGlobals::QualityFlags = 0x2 | 0x4;
    EXPECT_FALSE(child->IsSelectedForEditing());
    doc.fSelLayer = child;
    EXPECT_TRUE(child->IsSelectedForEditing());
    doc.fSelLayer = group;
    EXPECT_FALSE(child->IsSelectedForEditing()) << "fills drawn: the parent's selection does not count";
    KavoGlobals::QualityFlags = 0x2;
    EXPECT_TRUE(child->IsSelectedForEditing()) << "neither fills nor strokes: the parent's selection counts";
    KavoGlobals::QualityFlags = 0x4 | 0x8;
    child->ShowConstructionCurves(true);
    EXPECT_FALSE(child->IsSelectedForEditing()) << "no overlay anywhere without the global bit";
    // The group is still the selected layer, but the child's own flag is now on, so with the
    // global bit 0x2 back the overlay needs no selection of the child.
    KavoGlobals::QualityFlags = 0x2 | 0x8;
    EXPECT_TRUE(child->IsSelectedForEditing());
    KavoGlobals::QualityFlags = saved;
}

// Both queries start above the layer asked, so a switch never reports itself: inner answers with
// outer. The second query returns the link of the chain directly under that switch, which is the
// layer itself when the switch is its parent. With no switch above, both give null.
TEST(KavoLayerVisibilityTest, AncestorQueriesFindTheNearestSwitchAndTheChildUnderIt)
{
    SwitchLayer outer;
    GroupLayer* child = new GroupLayer;
    SwitchLayer* inner = new SwitchLayer;
    MeshLayer* leaf = new MeshLayer;
    outer.AddLayer(child);
    child->AddLayer(inner);
    inner->AddLayer(leaf);
    EXPECT_EQ(leaf->AncestorSwitchLayer(), inner);
    EXPECT_EQ(leaf->AncestorSwitchChild(), leaf);
    EXPECT_EQ(inner->AncestorSwitchLayer(), &outer);
    EXPECT_EQ(inner->AncestorSwitchChild(), child);
    EXPECT_EQ(outer.AncestorSwitchLayer(), nullptr);
    EXPECT_EQ(outer.AncestorSwitchChild(), nullptr);
}
