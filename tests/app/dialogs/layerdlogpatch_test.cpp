// The Patch tab of the Layer Settings dialog: the Siblings menu of vector layers beside the
// patch with its target checked, and the link OK makes.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "app/dialogs/layerdlogpatch.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <string>
#include <vector>

using namespace layerdlogtest;

namespace {

using P = LayerDlogPatch;

// The tests rest on one numbering: a menu item's code is kCandidateItem plus the index of its
// layer among the patch's candidates. The helpers build layers with known names and read the
// labels back for comparison.
class PatchTab : public LayerSettingsTest {
protected:
    // The name matters because the menu's labels are compared with it. The new layer belongs to no
    // document until the caller adds it.
    static MeshLayer* Vector(const char* name)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        return layer;
    }
    static PatchLayer* NewPatch() { return static_cast<PatchLayer*>(KavoLayer::CreateLayerOfType(LT_PATCH)); }
    // The menu's labels, and the checked item's code.
    static std::vector<std::string> Labels(QV_Menu* menu)
    {
        std::vector<std::string> labels;
        for (int32_t i = 0; i < menu->CountItems(); ++i)
            labels.push_back(menu->LabelAt(i).Buffer());
        return labels;
    }
};

} // namespace

TEST_F(PatchTab, TheSiblingsMenuListsTheVectorLayersBesideThePatchWithTheTargetChecked)
{
    // The group holds two vector layers, another group and the patch itself, and only the vector
    // layers may be listed. The layer named top lies outside the group, so it is a candidate just
    // for the patch at the top level.
    auto* group = Add(new GroupLayer);
    MeshLayer* arm = Vector("arm");
    MeshLayer* leg = Vector("leg");
    auto* bones = new GroupLayer;
    bones->SetName("bones");
    group->AddLayer(arm);
    group->AddLayer(bones);
    group->AddLayer(leg);
    PatchLayer* inGroup = NewPatch();
    group->AddLayer(inGroup);
    Add(Vector("top"));
    PatchLayer* atTop = Add(NewPatch());
    fDoc.RebuildLayerList();

    // A target in another document can't be among the patch's siblings, so it has to be shown like
    // no target at all.
    KavoDoc elsewhere;
    MeshLayer* stranger = Vector("stranger");
    elsewhere.AddLayer(stranger);

    // The expected labels are read from the group in its own order, so the test does not depend on
    // where AddLayer puts a new layer.
    std::vector<std::string> groupNames;
    for (int32_t i = 0; i < group->CountLayers(); ++i) {
        if (group->Layer(i)->LayerType() == LT_VECTOR)
            groupNames.push_back(group->Layer(i)->Name());
    }
    // Guards the index into groupNames below.
    ASSERT_EQ(groupNames.size(), 2u);
    // With the order arm, leg the item is kCandidateItem + 1; with leg first it is kCandidateItem.
    const int32_t legItem = P::kCandidateItem + (groupNames[0] == "leg" ? 0 : 1);
    // Where the target is not among the candidates, the first item is checked. The menu therefore
    // shows a choice even for an unlinked patch.
    struct Case {
        const char* name;
        PatchLayer* patch;
        KavoLayer* target;
        std::vector<std::string> labels;
        int32_t checked;
    } cases[] = {
        { "in a group, linked to a sibling", inGroup, leg, groupNames, legItem },
        { "in a group, unlinked", inGroup, nullptr, groupNames, P::kCandidateItem },
        { "linked to a layer of another document", inGroup, stranger, groupNames, P::kCandidateItem },
        { "at the top level", atTop, nullptr, { "top" }, P::kCandidateItem },
    };
    for (const Case& c : cases) {
        c.patch->SetTargetLayer(c.target);
        LayerDlog dialog(nullptr, &fDoc, c.patch);
        dialog.UpdateWidgets(false);
        auto* page = static_cast<P*>(dialog.Page(LayerDlog::TAB_PATCH));
        QV_Menu* menu = page->TargetPopup()->Menu();
        ASSERT_NE(menu, nullptr) << c.name;
        EXPECT_EQ(menu->Title(), QV_String("Siblings")) << c.name;
        EXPECT_EQ(Labels(menu), c.labels) << c.name;
        // Codes must run on from kCandidateItem without a gap, since code minus kCandidateItem is
        // the index of the candidate.
        for (int32_t i = 0; i < menu->CountItems(); ++i)
            EXPECT_EQ(menu->CodeAt(i), P::kCandidateItem + i) << c.name;
        EXPECT_EQ(menu->FirstCheckedMsg(), c.checked) << c.name;
    }
}

TEST_F(PatchTab, OkLinksTheChosenSiblingAndALoneOrUntouchedUnlinkedPatchLinksNothing)
{
    // Two candidates are needed: the first is checked by default for an unlinked patch, so linking
    // to the second proves that the choice was followed.
    MeshLayer* first = Add(Vector("first"));
    MeshLayer* second = Add(Vector("second"));
    PatchLayer* patch = Add(NewPatch());
    fDoc.RebuildLayerList();
    int32_t secondItem = 0;
    EXPECT_EQ(Run(patch,
                  [&](Dialog& dialog) {
                      auto* page = static_cast<P*>(dialog.Page(LayerDlog::TAB_PATCH));
                      // The item is found by the layer's pointer, so the order of the candidates
                      // is not assumed.
                      for (size_t i = 0; i < page->Candidates().size(); ++i) {
                          if (page->Candidates()[i] == second)
                              secondItem = P::kCandidateItem + static_cast<int32_t>(i);
                      }
                      // The item's code is sent straight to the dialog, which spares opening the
                      // menu.
                      Send(dialog, secondItem);
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_EQ(patch->Target(), second);

    // Untouched: the target stays, and an unlinked patch stays unlinked.
    EXPECT_EQ(RunUntouched(patch), MSG_OK);
    EXPECT_EQ(patch->Target(), second);
    // The menu now has its first item checked although nothing is linked. OK must not take that
    // default for a choice and link the patch to it.
    patch->SetTargetLayer(nullptr);
    EXPECT_EQ(RunUntouched(patch), MSG_OK);
    EXPECT_EQ(patch->Target(), nullptr);
    (void)first;

    // Alone at the top level: nothing to link.
    std::unique_ptr<KavoDoc> doc = NewDocument();
    PatchLayer* alone = NewPatch();
    doc->AddLayer(alone);
    // A sibling that is not a vector layer, so the patch has company but still no candidate.
    doc->AddLayer(new GroupLayer);
    EXPECT_EQ(RunUntouched(alone, doc.get()), MSG_OK);
    EXPECT_EQ(alone->Target(), nullptr);
    // The missing link is checked in both its forms, the null pointer and the index -1.
    EXPECT_EQ(alone->TargetLayer(), -1);
}
