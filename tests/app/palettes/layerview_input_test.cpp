// The layer tree view's presses: the visibility box with its solo, the current and the multiple
// selection, the expand triangle, the context menus of switch and particle layers, the double
// click, and renaming in place.
#include "tests/app/palettes/layerview_fixture.h"

#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/widgets/buttons/qv_tooltip.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

using namespace layerviewtest;

namespace {

using Codes = std::vector<int32_t>;

// The two texts follow the order of the vector they are given, which in these tests runs bottom
// layer first, the reverse of the rows on screen. For a, b and c, "100" means that only the lowest
// row is on.
class LayerPresses : public LayerViewTest {
protected:
    // The middle of the layer's visibility box.
    QV_Point EyePoint(const KavoLayer* layer) const
    {
        // The eye picture starts one margin from the left edge and is centred on half the row's
        // height, so half its width further right is the middle of the box.
        return QV_Point(fView->Margin() + GetResourceImage("visible_icon")->Width() / 2,
                        RowTop(layer) + fView->RowHeight() / 2);
    }
    // Which of the layers are visible, as a text of 0 and 1.
    static std::string Shown(const std::vector<KavoLayer*>& layers)
    {
        std::string shown;
        for (const KavoLayer* layer : layers)
            shown += layer->IsVisible() ? '1' : '0';
        return shown;
    }
    // Reads the multiple selection's flags and not the current layer: a layer can be current and
    // still show 0 here, as after a plain click.
    static std::string Flagged(const std::vector<KavoLayer*>& layers)
    {
        std::string flagged;
        for (const KavoLayer* layer : layers)
            flagged += layer->SecondarySelection() ? '1' : '0';
        return flagged;
    }
};

} // namespace

TEST_F(LayerPresses, TheVisibilityBoxTogglesSolosAndRestores)
{
    KavoLayer* a = NewVector("a");
    KavoLayer* b = NewVector("b");
    KavoLayer* c = NewVector("c");
    const std::vector<KavoLayer*> all{ a, b, c };
    Build(all);
    // The steps build on each other, so their order matters. From 111, b is hidden (101), shown
    // (111), made the solo (010) and undone (111); then a is hidden (011) and brought back by alt
    // (111). Alt therefore solos only a visible layer that has visible company.
    struct Step {
        const char* what;
        KavoLayer* layer;
        int32_t modifiers;
        const char* shown;
    } steps[] = {
        { "a plain click hides", b, 0, "101" },
        { "and shows again", b, 0, "111" },
        { "alt on one of three visible: a solo", b, MODIFIER_ALT, "010" },
        { "alt on the only visible one: all show", b, MODIFIER_ALT, "111" },
        { "a plain click hides", a, 0, "011" },
        { "alt on a hidden layer shows it", a, MODIFIER_ALT, "111" },
    };
    for (const Step& step : steps) {
        // Without this the codes of earlier steps would pile up, and the exact comparison below
        // would fail from the second step on.
        fScroller->fWhats.clear();
        Press(EyePoint(step.layer), step.modifiers);
        EXPECT_EQ(Shown(all), step.shown) << step.what;
        // The box acts on the press, so its effect and both codes are checked before the release.
        // The comparison also fixes their order.
        EXPECT_EQ(fScroller->fWhats, (Codes{ 1006, 1001 })) << step.what;
        Release(EyePoint(step.layer), step.modifiers);
        EXPECT_FALSE(fView->IsPressed()) << "the box press ends there";
    }
    // Build made c, the last layer given, the current one. The presses on a and b must leave it
    // so.
    EXPECT_EQ(fDocument.fSelLayer, c) << "the box does not select";
    EXPECT_EQ(Flagged(all), "000");
}

TEST_F(LayerPresses, ClicksSetTheCurrentLayerAndTheMultipleSelection)
{
    KavoLayer* l0 = NewVector("L0");
    KavoLayer* l1 = NewVector("L1");
    KavoLayer* l2 = NewVector("L2");
    KavoLayer* l3 = NewVector("L3");
    KavoLayer* l4 = NewVector("L4");
    const std::vector<KavoLayer*> all{ l0, l1, l2, l3, l4 };
    // Each step starts from the selection the step before it left; Build starts with L4 current
    // and nothing flagged. The first ctrl click flags L2 together with L4, giving 00101, and the
    // later shift click on L0 flags L0 to L2, giving 11100. Shift leaves the current layer alone,
    // so it remains the fixed end of the next range.
    struct Step {
        const char* what;
        KavoLayer* layer;
        int32_t modifiers;
        KavoLayer* current;
        const char* flagged;
        Codes codes;
    } steps[] = {
        { "ctrl adds the layer and the current one", l2, MODIFIER_CONTROL, l2, "00101", { 1008, 1005, 1006 } },
        { "ctrl on a flagged layer clears it and ends there", l4, MODIFIER_CONTROL, l2, "00100", {} },
        { "a plain release clears them", l2, 0, l2, "00000", { 1006 } },
        { "shift takes the rows between, the current stays", l0, MODIFIER_SHIFT, l2, "11100", { 1008, 1005, 1006 } },
        { "ctrl adds a far layer and makes it current", l4, MODIFIER_CONTROL, l4, "11101", { 1008, 1005, 1006 } },
        { "a plain click on an unflagged layer", l3, 0, l3, "00000", { 1008, 1005, 1006 } },
        { "shift downwards from the current row", l1, MODIFIER_SHIFT, l3, "01110", { 1008, 1005, 1006 } },
    };
    Build(all);
    for (const Step& step : steps) {
        fScroller->fWhats.clear();
        // The press and the release both count here: on a flagged row it is the release that
        // clears the flags, so a press alone would leave the third step at 00100.
        ClickOn(NamePoint(step.layer), step.modifiers);
        EXPECT_EQ(fDocument.fSelLayer, step.current) << step.what;
        EXPECT_EQ(Flagged(all), step.flagged) << step.what;
        EXPECT_EQ(fScroller->fWhats, step.codes) << step.what;
        // A click on the name must stay clear of the visibility box, and selecting must not hide a
        // layer while several are visible.
        EXPECT_TRUE(step.layer->IsVisible());
    }

    // A press on a flagged layer keeps the flags, so that a drag can move them all.
    l0->SetSecondarySelection(true);
    // The last step left 01110, and L0's own flag makes it 11110. There is no release here, since
    // that would clear the flags.
    Press(NamePoint(l0));
    EXPECT_EQ(Flagged(all), "11110");
}

TEST_F(LayerPresses, ClickingAnotherChildMovesTheGroupsSolo)
{
    GroupLayer* group = NewGroup("G", { "c0", "c1", "c2" });
    Build({ NewVector("A"), group });
    const std::vector<KavoLayer*> children{ group->Layer(0), group->Layer(1), group->Layer(2) };
    // Hiding c0 and c2 leaves c1 as the only visible child. That state alone counts as a solo; no
    // separate flag is set.
    group->Layer(0)->SetVisible(false);
    group->Layer(2)->SetVisible(false);
    ClickOn(NamePoint(group->Layer(0)));
    EXPECT_EQ(Shown(children), "100") << "the solo moved to the clicked child";
    EXPECT_EQ(fDocument.fSelLayer, group->Layer(0));
    ClickOn(NamePoint(group->Layer(2)));
    EXPECT_EQ(Shown(children), "001");

    // After the second click only c2 is visible, so showing c1 gives 011. The click on c1 must
    // then select without hiding c2.
    group->Layer(1)->SetVisible(true);
    ClickOn(NamePoint(group->Layer(1)));
    EXPECT_EQ(Shown(children), "011") << "two shown: no solo to move";
}

TEST_F(LayerPresses, TheTriangleExpandsAndCollapsesAGroup)
{
    GroupLayer* group = NewGroup("G", { "c0" });
    // A is given last and so becomes current, which lets the final check show that a press on the
    // triangle's row changes the current layer.
    Build({ group, NewVector("A") });
    const int32_t m = fView->Margin();
    const int32_t w = GetResourceImage("visible_icon")->Width();
    const int32_t u = GetResourceImage("unexpanded")->Width();
    const int32_t y = RowTop(group) + fView->RowHeight() / 2;
    // The cases stand on both sides of each end of the active strip, which reaches nearly one
    // margin beyond the picture on either side. With a margin of 5, an eye 16 wide and a triangle
    // 10 wide, for example, x from 22 to 40 toggles, while 21 and 41 do not.
    struct Case {
        int32_t x;
        bool toggles;
    } cases[] = { { w + m, false }, { w + m + 1, true }, { w + u + 3 * m - 1, true }, { w + u + 3 * m, false } };
    for (const Case& c : cases) {
        // Each case starts expanded, so a toggle always shows as a collapse and one case cannot
        // upset the next.
        group->Expand(true);
        fScroller->fWhats.clear();
        ClickOn(QV_Point(c.x, y));
        EXPECT_EQ(group->IsExpanded(), !c.toggles) << c.x;
        if (c.toggles) {
            EXPECT_EQ(fScroller->fWhats, (Codes{ 1005, 1006 })) << c.x;
        }
    }
    EXPECT_EQ(fDocument.fSelLayer, group) << "the press also made the group current";
}

TEST_F(LayerPresses, SwitchAndParticleLayersOpenTheirContextMenus)
{
    auto* switcher = NewGroup<SwitchLayer>("S", { "mouth", "eyes", "nose" });
    auto* empty = NewGroup<SwitchLayer>("E", {});
    auto* particles = new ParticleLayer;
    particles->SetName("P");
    particles->SetTimingOffset(3);
    KavoLayer* vector = NewVector("V");
    Build({ switcher, empty, particles, vector });
    // The two channels are keyed on different clocks: the switch at the document's frame 4, the
    // particles at 7, which is frame 4 plus their timing offset of 3.
    fDocument.SetCurFrame(4);
    switcher->SetValue(4, "eyes");
    particles->fParticleActivation.SetValue(7, false);
    // The view fills one and the same menu for each layer kind, so this reference shows whatever
    // the latest press put there.
    QV_Menu& menu = *fView->ContextMenu();

    Press(NamePoint(switcher), 0, MOUSE_BUTTON_RIGHT);
    // Stops the test on a wrong count, before labels are read at positions that may not exist.
    ASSERT_EQ(menu.CountItems(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.LabelAt(i), QV_String(switcher->Layer(i)->Name()));
        // Items run by child index, unlike the rows, which list the highest index first. The code
        // carries that index, so "eyes" is the first code plus 1.
        EXPECT_EQ(menu.CodeAt(i), LayerView::kFirstSwitchChild + i);
        EXPECT_EQ(menu.IsCheckedAt(i), i == 1) << "the active child";
    }
    EXPECT_NE(menu.Window(), nullptr) << "shown";
    EXPECT_FALSE(fView->IsPressed());
    // Closing matters for the next check: a menu still open from this press would have a window
    // even though the empty switch opened nothing.
    menu.Close();

    Press(NamePoint(empty), 0, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(menu.Window(), nullptr) << "a switch without children opens nothing";

    // The on/off channel is read at the layer's own frame, 4 + 3.
    Press(NamePoint(particles), 0, MOUSE_BUTTON_RIGHT);
    ASSERT_EQ(menu.CountItems(), 1);
    EXPECT_EQ(menu.LabelAt(0), QV_String("Turn Particles On"));
    EXPECT_EQ(menu.CodeAt(0), LayerView::kParticlesOnOff);
    menu.Close();
    // The layer's own frame is now 3 + 3 = 6, before the key at 7 that turns the particles off, so
    // the menu offers the opposite action.
    fDocument.SetCurFrame(3);
    Press(NamePoint(particles), 0, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(menu.LabelAt(0), QV_String("Turn Particles Off"));
    menu.Close();

    Press(NamePoint(vector), 0, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(menu.Window(), nullptr) << "other layers get no menu";
    EXPECT_FALSE(fView->IsPressed());

    // The chosen item goes up to the panel.
    fScroller->fWhats.clear();
    // Stands for the choice of the third child, "nose". The menu's target is the view, which must
    // pass the code upwards unchanged.
    QV_Message chosen(LayerView::kFirstSwitchChild + 2);
    menu.Target()->HandleMessage(&chosen);
    EXPECT_EQ(fScroller->fWhats, (Codes{ LayerView::kFirstSwitchChild + 2 }));
}

TEST_F(LayerPresses, ADoubleClickReleaseAsksForLayerSettings)
{
    KavoLayer* layer = NewVector("L");
    Build({ NewVector("other"), layer });
    Press(NamePoint(layer));
    Release(NamePoint(layer), 0, true);
    // The list holds the codes of press and release together, with the settings request last. The
    // layer was already current, so the 1008 and 1005 sent on a change of the current layer are
    // absent.
    EXPECT_EQ(fScroller->fWhats, (Codes{ 1006, 1001, LayerView::kLayerSettings }));
    EXPECT_FALSE(fView->IsPressed());
    fScroller->fWhats.clear();
    // The press ended with the first release, so a second one must do nothing even though its
    // event is marked as a double click.
    Release(NamePoint(layer), 0, true);
    EXPECT_TRUE(fScroller->fWhats.empty()) << "not pressed";
}

TEST_F(LayerPresses, RenamingPlacesTheFieldOverTheNameAndSetsItOnItsMessage)
{
    GroupLayer* group = NewGroup("G", { "child" });
    Build({ NewVector("A"), group });
    KavoLayer* child = group->Layer(0);
    // Building the document may have marked it as changed. Clearing the mark lets the later check
    // show that the renaming set it.
    fDocument.fDirty = false;
    fView->BeginRename(child);
    QV_TextControl* field = fView->NameField();
    const int32_t m = fView->Margin();
    const int32_t w = GetResourceImage("visible_icon")->Width();
    const int32_t u = GetResourceImage("unexpanded")->Width();
    const QV_Rect row = fView->RowRect(child);
    EXPECT_EQ(field->Parent(), fView);
    // The left edge is where a child's name is drawn: one indentation, eye, triangle, four margins
    // and the type picture's 16. With an indentation of 15, an eye of 16, a triangle of 10 and a
    // margin of 5, that is 15 + 16 + 10 + 20 + 16 = 77. The rectangle's ends are inclusive, hence
    // the 1 taken off the height.
    EXPECT_EQ(field->Frame(),
              QV_Rect(fView->Indentation() + w + u + 4 * m + 16, row.top, row.right - 16, row.top + fView->RowHeight() - 1));
    EXPECT_EQ(QV_String(field->Value()), QV_String("child"));
    EXPECT_EQ(field->fAnchor, 0) << "the whole name selected";
    EXPECT_EQ(field->fCaret, 5);
    EXPECT_TRUE(field->IsFocused());
    // The flag is global, so each way of closing the field has to clear it again; the checks after
    // the message, the Return key and the change of document see to that.
    EXPECT_TRUE(SuppressToolTips);
    EXPECT_EQ(fView->LayerBeingNamed(), child);

    field->SetValue("Left \"arm\"");
    QV_Message named(LayerView::kNameChanged);
    fView->HandleMessage(&named);
    EXPECT_EQ(QV_String(child->Name()), QV_String("Left arm")) << "double quotes removed";
    EXPECT_TRUE(fDocument.fDirty);
    EXPECT_EQ(field->Parent(), nullptr);
    EXPECT_EQ(fView->LayerBeingNamed(), nullptr);
    EXPECT_FALSE(SuppressToolTips);
    EXPECT_TRUE(fScroller->fWhats.empty()) << "the field's message stays with the view";

    // Return commits the field, which closes it even unchanged.
    fView->BeginRename(child);
    field->KeyDown(KEY_RETURN, 0);
    EXPECT_EQ(field->Parent(), nullptr);
    EXPECT_EQ(QV_String(child->Name()), QV_String("Left arm"));
    EXPECT_FALSE(SuppressToolTips);

    // A layer without a row opens nothing; a new document closes an open field unnamed.
    group->Expand(false);
    fView->BeginRename(child);
    EXPECT_EQ(field->Parent(), nullptr);
    fView->BeginRename(group);
    field->SetValue("unsaved");
    KavoDoc other;
    fView->SetDocument(&other);
    EXPECT_EQ(field->Parent(), nullptr);
    EXPECT_EQ(QV_String(group->Name()), QV_String("G"));
    EXPECT_FALSE(SuppressToolTips);
    // The other document is local and is destroyed when the test ends, before TearDown runs. The
    // view must not still point to it then.
    fView->SetDocument(&fDocument);

    // A layer deleted while its name is edited is not written to.
    group->Expand(true);
    fView->BeginRename(child);
    // Removing the layer leaves its deletion to the caller. It has to leave the group first, or
    // the tree would hold a pointer to a deleted layer when the view handles the message.
    group->RemoveLayer(child);
    delete child;
    fView->HandleMessage(&named);
    EXPECT_EQ(field->Parent(), nullptr);
    EXPECT_EQ(group->CountLayers(), 0);
}
