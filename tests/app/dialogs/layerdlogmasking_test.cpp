// The Masking tab of the Layer Settings dialog: which boxes each kind gets, the radio button
// each mode shows, what the checked mode enables, what OK stores, and the modes without a
// button that an untouched OK keeps.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "app/dialogs/layerdlogmasking.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <memory>

using namespace layerdlogtest;

namespace {

using Mk = LayerDlogMasking;

// Tests read the page in one of two ways. Filled builds a dialog that is filled but not run,
// enough to check which widgets exist and what they show. Run, from the base class, drives a live
// dialog with clicks and returns its closing message, after which the layer itself is checked.
class MaskingTab : public LayerSettingsTest {
protected:
    // The layer inside a group of the mask mode, at the top level of the document.
    template <class Layer>
    Layer* InGroup(KavoDoc& doc, Layer* layer, int32_t groupMask = GROUP_MASK_SHOW_ALL)
    {
        // The layer goes in through the group and not through the document, so the document's
        // layer list is rebuilt once the nesting is complete. The document passed in must be the
        // one the dialog will be opened on.
        auto* group = new GroupLayer;
        doc.AddLayer(group);
        group->SetGroupMask(groupMask);
        group->AddLayer(layer);
        doc.RebuildLayerList();
        return layer;
    }
    // The layer must belong to fDoc, since the dialog is built on that document. The caller owns
    // the result, and page or widget pointers taken from it are valid only while it lives.
    std::unique_ptr<LayerDlog> Filled(KavoLayer* layer)
    {
        auto dialog = std::make_unique<LayerDlog>(nullptr, &fDoc, layer);
        dialog->UpdateWidgets(false);
        return dialog;
    }
    // The cast is unchecked and relies on the page behind TAB_MASKING being an Mk. A null page
    // stays null through it, so a caller can still test for a missing tab.
    static Mk* Masking(LayerDlog& dialog) { return static_cast<Mk*>(dialog.Page(LayerDlog::TAB_MASKING)); }
    // Gives the index of the first button that is on, or -1 when none is. No table row expects -1,
    // so a page with nothing checked fails the comparison. A second checked button would go
    // unnoticed here.
    static int32_t Checked(Mk* page)
    {
        for (int32_t i = 0; i < Mk::kMaskingCount; ++i) {
            if (page->MaskingRadio(i)->Value())
                return i;
        }
        return -1;
    }
    // The index of the Masking tab among the tabs shown.
    static int32_t MaskingTabIndex(LayerDlog& dialog)
    {
        // SelectTab takes a position among the tabs shown, which depends on the layer's kind, so
        // the tab's identifier is looked up in the list first. If the tab is absent the result is
        // the size of the list, one past the last valid position.
        const auto& tabs = dialog.Tabs();
        return static_cast<int32_t>(std::find(tabs.begin(), tabs.end(), LayerDlog::TAB_MASKING) - tabs.begin());
    }
};

} // namespace

TEST_F(MaskingTab, GroupsAndBoneLayersGetTheGroupMaskBoxAndVectorLayersExcludeStrokes)
{
    // The switch and the vector layer sit in a masking group, so the missing group mask box is
    // down to their own kind and not to a lack of masking around them. The radio buttons for the
    // layer's own masking are expected for all four.
    struct Case {
        const char* name;
        KavoLayer* layer;
        bool groupMask;
        bool excludeStrokes;
    } cases[] = {
        { "a group", Add(new GroupLayer), true, false },
        { "a bone layer", Add(new BoneLayer), true, false },
        { "a switch in a masking group", InGroup(fDoc, new SwitchLayer), false, false },
        { "a vector layer in a masking group", InGroup(fDoc, new MeshLayer), false, true },
    };
    for (const Case& c : cases) {
        std::unique_ptr<LayerDlog> dialog = Filled(c.layer);
        Mk* page = Masking(*dialog);
        // An assertion and not an expectation, because the checks below dereference the page.
        ASSERT_NE(page, nullptr) << c.name;
        // The group mask buttons must be there all together or not at all, so each one is compared
        // with the same flag.
        for (int32_t mode = 0; mode < Mk::kGroupMaskCount; ++mode)
            EXPECT_EQ(page->GroupMaskRadio(mode) != nullptr, c.groupMask) << c.name;
        EXPECT_EQ(page->ExcludeStrokesBox() != nullptr, c.excludeStrokes) << c.name;
        for (int32_t i = 0; i < Mk::kMaskingCount; ++i)
            EXPECT_NE(page->MaskingRadio(i), nullptr) << c.name;
    }
}

TEST_F(MaskingTab, EachModeChecksItsRadioAndEnablesWhatItAllows)
{
    // Radio is the index of the button expected to be on. The modes that add to the mask enable
    // the strokes box, and of those just the two visible ones enable expansion as well.
    // MM_SUB_MASK and the unknown 99 have no button of their own, so they show button 0 with both
    // boxes disabled.
    struct Case {
        int32_t mode;
        int32_t radio;
        bool excludeStrokes;
        bool expand;
    } cases[] = {
        { MM_MASKED, 0, false, false },
        { MM_NOTMASKED, 1, false, false },
        { MM_ADD_MASK, 2, true, true },
        { MM_SUB_MASK, 0, false, false },
        { MM_ADD_MASK_INVIS, 3, true, false },
        { MM_SUB_MASK_INVIS, 4, false, false },
        { MM_CLEAR_ADD_MASK, 5, true, true },
        { MM_CLEAR_ADD_MASK_INVIS, 6, true, false },
        { 99, 0, false, false },
    };
    for (const Case& c : cases) {
        auto* layer = InGroup(fDoc, new MeshLayer);
        layer->SetMaskingMode(c.mode);
        // Both flags are on in every case, so the checks below can tell a disabled box from a
        // cleared one: for MM_MASKED both boxes are disabled and still show their check marks.
        layer->SetMaskExpansion(true);
        layer->fExcludeLinesFromMask = true;
        std::unique_ptr<LayerDlog> dialog = Filled(layer);
        Mk* page = Masking(*dialog);
        EXPECT_EQ(Checked(page), c.radio) << c.mode;
        // Checks the table in the other direction, from button to mode. Button 5 must give
        // MM_CLEAR_ADD_MASK, while button 0 gives MM_MASKED even when it was reached from 99 or
        // MM_SUB_MASK.
        EXPECT_EQ(Mk::kMaskingModes[c.radio], c.mode == 99 || c.mode == MM_SUB_MASK ? MM_MASKED : c.mode) << c.mode;
        EXPECT_TRUE(page->ExpandBox()->Value()) << c.mode;
        EXPECT_TRUE(page->ExcludeStrokesBox()->Value()) << c.mode;
        EXPECT_EQ(page->ExcludeStrokesBox()->IsEnabled(), c.excludeStrokes) << c.mode;
        EXPECT_EQ(page->ExpandBox()->IsEnabled(), c.expand) << c.mode;
    }
    // The last row holds a mask value outside the three constants. It falls back to button 0, as
    // an unknown masking mode does.
    struct GroupCase {
        int32_t mask;
        int32_t radio;
    } groups[] = { { GROUP_MASK_NONE, 0 }, { GROUP_MASK_SHOW_ALL, 1 }, { GROUP_MASK_HIDE_ALL, 2 }, { 5, 0 } };
    for (const GroupCase& c : groups) {
        auto* group = Add(new GroupLayer);
        group->SetGroupMask(c.mask);
        std::unique_ptr<LayerDlog> dialog = Filled(group);
        // Every button is compared, so a second one left on fails as surely as the wrong one.
        for (int32_t mode = 0; mode < Mk::kGroupMaskCount; ++mode)
            EXPECT_EQ(Masking(*dialog)->GroupMaskRadio(mode)->Value(), mode == c.radio) << c.mask;
    }
}

TEST_F(MaskingTab, OkStoresTheClickedModesAndTheFlags)
{
    auto* layer = InGroup(fDoc, new MeshLayer);
    // The starting mode has no button and leaves both boxes disabled, so the stored result can
    // come only from the clicks.
    layer->SetMaskingMode(MM_SUB_MASK);
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      Mk* page = Masking(dialog);
                      dialog.TabView()->SelectTab(MaskingTabIndex(dialog));
                      // This click has to come before the two below: button 5 stands for
                      // MM_CLEAR_ADD_MASK, which enables the expansion and strokes boxes that the
                      // starting mode disabled.
                      InjectClick(dialog.Window(), page->MaskingRadio(5));
                      InjectClick(dialog.Window(), page->ExpandBox());
                      InjectClick(dialog.Window(), page->ExcludeStrokesBox());
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_EQ(layer->MaskingMode(), MM_CLEAR_ADD_MASK);
    EXPECT_TRUE(layer->MaskExpansion());
    EXPECT_TRUE(layer->fExcludeLinesFromMask);

    auto* group = Add(new GroupLayer);
    // Starts from a mode that allows expansion, with the flag on, so that one click on the box
    // turns it off.
    group->SetMaskingMode(MM_ADD_MASK);
    group->SetMaskExpansion(true);
    EXPECT_EQ(Run(group,
                  [&](Dialog& dialog) {
                      Mk* page = Masking(dialog);
                      dialog.TabView()->SelectTab(MaskingTabIndex(dialog));
                      // The group mask constant itself serves as the button's index, whereas the
                      // masking buttons go through kMaskingModes.
                      InjectClick(dialog.Window(), page->GroupMaskRadio(GROUP_MASK_HIDE_ALL));
                      // Clicked while MM_ADD_MASK still enables the box. The next click picks
                      // MM_NOTMASKED, which disables it, and the cleared flag must be stored all
                      // the same.
                      InjectClick(dialog.Window(), page->ExpandBox());
                      InjectClick(dialog.Window(), page->MaskingRadio(1));
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_EQ(group->GetGroupMask(), GROUP_MASK_HIDE_ALL);
    EXPECT_EQ(group->MaskingMode(), MM_NOTMASKED);
    EXPECT_FALSE(group->MaskExpansion());
}

TEST_F(MaskingTab, AnUntouchedOkKeepsModesWithoutAButton)
{
    // The first two modes show button 0, so an OK that stored whatever is checked would turn both
    // into MM_MASKED. The third has button 3 and covers the ordinary case beside them.
    struct Case {
        const char* name;
        int32_t mode;
        int32_t groupMask;
    } cases[] = {
        { "subtracting from the mask", MM_SUB_MASK, GROUP_MASK_SHOW_ALL },
        { "a mode of no number known", 42, GROUP_MASK_HIDE_ALL },
        { "adding invisibly", MM_ADD_MASK_INVIS, GROUP_MASK_SHOW_ALL },
    };
    for (const Case& c : cases) {
        // The layer is built in the document handed to the lambda and not in fDoc, which is why
        // InGroup takes the document as a parameter.
        ExpectUntouchedOkKeeps(c.name, [this, &c](KavoDoc& doc) {
            auto* layer = InGroup(doc, new MeshLayer, c.groupMask);
            layer->SetMaskingMode(c.mode);
            return layer;
        });
    }
    ExpectUntouchedOkKeeps("a group mask of no number known", [](KavoDoc& doc) {
        auto* group = new GroupLayer;
        doc.AddLayer(group);
        // A mask of 5 shows as button 0, so storing the checked button would change it to
        // GROUP_MASK_NONE.
        group->SetGroupMask(5);
        group->AddLayer(new MeshLayer);
        return group;
    });
}
