// The Depth Sort and Bones tabs of the Layer Settings dialog: the flags and what they enable,
// what OK stores (the ordering channel reduced when the animated order is switched off), the
// binding modes, and what an untouched OK leaves alone.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "app/dialogs/layerdlogbones.h"
#include "app/dialogs/layerdlogdepthsort.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <memory>

using namespace layerdlogtest;

namespace {

using D = LayerDlogDepthSort;
using B = LayerDlogBones;

// Checks the sorting flags of group layers and the binding mode of bone layers as the dialog shows
// and stores them. Tests that only look at the widgets use Filled, with no modal loop; those that
// store go through Run, where Show must bring the tab forward before its widgets are clicked. The
// flags depend on each other: sorting by depth enables the distance box and disables the animated
// order box, so the order of clicks matters.
class GroupTabs : public LayerSettingsTest {
protected:
    std::unique_ptr<LayerDlog> Filled(KavoLayer* layer)
    {
        // The caller owns the dialog and must keep it while using a page taken from it. It has no
        // owner window, as it is never run.
        auto dialog = std::make_unique<LayerDlog>(nullptr, &fDoc, layer);
        dialog->UpdateWidgets(false);
        return dialog;
    }
    static D* DepthSort(LayerDlog& dialog) { return static_cast<D*>(dialog.Page(LayerDlog::TAB_DEPTH_SORT)); }
    static B* Bones(LayerDlog& dialog) { return static_cast<B*>(dialog.Page(LayerDlog::TAB_BONES)); }
    static void Show(LayerDlog& dialog, LayerDlog::Tab tab)
    {
        const auto& tabs = dialog.Tabs();
        // A tab's position depends on the layer kind, so it is looked up and not taken from the
        // enum value. Bones is at index 5 for a bone layer but at 3 for a switch layer outside a
        // masking group. The tab must be in the list, or the index would be one past the end.
        dialog.TabView()->SelectTab(static_cast<int32_t>(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin()));
    }
};

} // namespace

TEST_F(GroupTabs, TheDepthFlagsShowAndSortingByDepthDecidesWhatElseMayBeChosen)
{
    struct Case {
        bool depth;
        bool distance;
        // The last two rows tick a box that is disabled: it must still show the layer's flag, not
        // be cleared.
        bool ordered;
    } cases[] = { { true, true, false }, { false, false, true }, { true, false, true }, { false, true, false } };
    for (const Case& c : cases) {
        auto* group = Add(new GroupLayer);
        group->SetDepthSorted(c.depth);
        group->SetDistanceSorted(c.distance);
        group->EnableLayerOrdering(c.ordered);
        std::unique_ptr<LayerDlog> dialog = Filled(group);
        D* page = DepthSort(*dialog);
        EXPECT_EQ(page->DepthBox()->Value(), c.depth);
        EXPECT_EQ(page->DistanceBox()->Value(), c.distance);
        EXPECT_EQ(page->AnimatedOrderBox()->Value(), c.ordered);
        EXPECT_EQ(page->DistanceBox()->IsEnabled(), c.depth);
        EXPECT_EQ(page->AnimatedOrderBox()->IsEnabled(), !c.depth);
    }
}

// The three keys at 0, 10 and 20 shrink to a single one at frame 5, the timing offset, which was
// none of the original key frames.
TEST_F(GroupTabs, OkStoresTheFlagsAndSwitchingTheAnimatedOrderOffLeavesOneKeyAtTheTimingOffset)
{
    auto* group = Add(new GroupLayer);
    group->SetTimingOffset(5);
    group->EnableLayerOrdering(true);
    for (int32_t frame : { 0, 10, 20 })
        group->GetLayerOrdering().SetValue(frame, QV_String("1 0"));
    std::vector<bool> enabled;
    EXPECT_EQ(Run(group,
                  [&](Dialog& dialog) {
                      D* page = DepthSort(dialog);
                      Show(dialog, LayerDlog::TAB_DEPTH_SORT);
                      // The animated order has to be unticked first, because ticking depth
                      // disables its box. The distance box in turn can be clicked only after depth
                      // has enabled it.
                      InjectClick(dialog.Window(), page->AnimatedOrderBox());
                      InjectClick(dialog.Window(), page->DepthBox());
                      // Posted so that it reads the boxes after both clicks have been handled.
                      // Read directly in the hook, they would still show the state before the
                      // clicks.
                      PostCall(dialog.Window(), [&enabled, page] {
                          enabled = { page->DistanceBox()->IsEnabled(), page->AnimatedOrderBox()->IsEnabled() };
                      });
                      InjectClick(dialog.Window(), page->DistanceBox());
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_EQ(enabled, (std::vector<bool> { true, false }));
    EXPECT_TRUE(group->IsDepthSorted());
    EXPECT_TRUE(group->IsDistanceSorted());
    EXPECT_FALSE(group->IsLayerOrderingEnabled());
    EXPECT_EQ(group->GetLayerOrdering().CountKeys(), 1);
    EXPECT_TRUE(group->GetLayerOrdering().HasKey(5));
}

// Mode 1 checks the flexible radio and mode 2 the region radio. Modes 0 and 9 check neither, and
// OK then leaves the number alone, so 9 stays 9. A switch layer is handled as the bone layer it
// derives from.
TEST_F(GroupTabs, TheBindingModeChecksItsRadioAndOkStoresTheCheckedOne)
{
    struct Case {
        const char* name;
        BoneLayer* layer;
        int32_t mode;
        bool flexible;
        bool region;
        // Clicks Region binding before OK.
        bool clickRegion;
        int32_t stored;
    } cases[] = {
        { "none", Add(new BoneLayer), 0, false, false, false, 0 },
        { "flexible", Add(new BoneLayer), 1, true, false, false, 1 },
        { "region", Add(new BoneLayer), 2, false, true, false, 2 },
        { "a mode of no button", Add(new BoneLayer), 9, false, false, false, 9 },
        { "flexible made region", Add(new BoneLayer), 1, true, false, true, 2 },
        { "a switch layer", Add(new SwitchLayer), 2, false, true, false, 2 },
    };
    for (const Case& c : cases) {
        c.layer->Skeleton()->fBindingMode = c.mode;
        // Both start as the opposite of what is expected, so the checks fail if the hook never
        // reads the radios.
        bool flexible = !c.flexible;
        bool region = !c.region;
        EXPECT_EQ(Run(c.layer,
                      [&](Dialog& dialog) {
                          B* page = Bones(dialog);
                          flexible = page->FlexibleRadio()->Value();
                          region = page->RegionRadio()->Value();
                          Show(dialog, LayerDlog::TAB_BONES);
                          if (c.clickRegion)
                              InjectClick(dialog.Window(), page->RegionRadio());
                          PressOk(dialog);
                      }),
                  MSG_OK)
            << c.name;
        EXPECT_EQ(flexible, c.flexible) << c.name;
        EXPECT_EQ(region, c.region) << c.name;
        EXPECT_EQ(c.layer->Skeleton()->fBindingMode, c.stored) << c.name;
    }
}

TEST_F(GroupTabs, AnUntouchedOkLeavesTheGroupAsItWas)
{
    // Keys a script or a file left while the order is off stay for when it is switched on.
    auto* kept = Add(new GroupLayer);
    for (int32_t frame : { 0, 12 })
        kept->GetLayerOrdering().SetValue(frame, QV_String("1 0"));
    EXPECT_EQ(Run(kept, [](Dialog& dialog) { PressOk(dialog); }), MSG_OK);
    // The order was off before and after, so nothing is reduced. Only switching it off in the
    // dialog cuts the keys down to one.
    EXPECT_EQ(kept->GetLayerOrdering().CountKeys(), 2);

    // The builder adds its layer to the document it is handed, not to fDoc, and returns the one to
    // open the dialog on.
    ExpectUntouchedOkKeeps("an ordering channel of several keys while the order is off", [](KavoDoc& doc) {
        auto* group = new GroupLayer;
        doc.AddLayer(group);
        group->AddLayer(new MeshLayer);
        group->AddLayer(new MeshLayer);
        for (int32_t frame : { 0, 12 })
            group->GetLayerOrdering().SetValue(frame, QV_String("1 0"));
        return group;
    });
    ExpectUntouchedOkKeeps("a bone layer sorted by true distance", [](KavoDoc& doc) {
        auto* bones = new BoneLayer;
        doc.AddLayer(bones);
        bones->SetDepthSorted(true);
        bones->SetDistanceSorted(true);
        // With no radio checked, an untouched OK must not put another mode in place of 0.
        bones->Skeleton()->fBindingMode = 0;
        return bones;
    });
}
