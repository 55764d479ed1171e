// The Layer Settings dialog as a whole: the tabs each layer kind shows, the focus it opens
// with, validation through the modal loop, what OK stores under one undo snapshot and what it
// tells the windows, and Cancel.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace layerdlogtest;
using dialogtest::Beeps;

namespace {

using Tabs = std::vector<LayerDlog::Tab>;
using G = LayerDlogGeneral;

// Drives the whole layer settings dialog and checks what it shows, stores and reports. A test adds
// a layer to fDoc and either builds LayerDlog directly and fills it with UpdateWidgets(false), or
// passes Run a hook that queues typing, clicks and OK or Cancel for the modal loop. Afterwards it
// compares the layer, the saved text of the document, the undo level and the messages noted in
// fSent and fApp.fWhats. Those records and the Beeps counter are shared state, so a test clears
// what its own setup or an earlier case may have left there before it counts.
bool Has(const std::vector<int32_t>& sent, int32_t what)
{
    // Only presence counts here, not position or number of times. Where the order matters, a test
    // compares the whole list instead.
    return std::find(sent.begin(), sent.end(), what) != sent.end();
}

class LayerDialog : public LayerSettingsTest {
protected:
    // A group of the mask mode at the top level, holding the layer.
    KavoLayer* InGroup(KavoLayer* layer, int32_t groupMask)
    {
        // Only the group goes through Add. The layer itself becomes the group's child, so it never
        // stands at the top level.
        auto* group = Add(new GroupLayer);
        group->SetGroupMask(groupMask);
        group->AddLayer(layer);
        // The layer joined through its group and not through the document, so the document's layer
        // list is rebuilt before a dialog is opened on it.
        fDoc.RebuildLayerList();
        return layer;
    }
};

} // namespace

// Needs no modal loop: each row's dialog is built, inspected and filled in place. Rows differing
// only in their parent group show that Masking depends on the group's mask mode for vector and
// switch layers, while a group or bone layer has it on its own.
TEST_F(LayerDialog, EachLayerKindShowsItsTabsInTheirOrder)
{
    using L = LayerDlog;
    // These three come first for each kind. The lists are compared as vectors, so the order of the
    // tabs is checked as well as their presence.
    const Tabs common { L::TAB_GENERAL, L::TAB_SHADOWS, L::TAB_MOTION_BLUR };
    // Works on a copy, so common stays as it is for the next row. For a vector layer the result is
    // General, Shadows, Motion Blur, Vectors.
    auto with = [&common](Tabs more) {
        Tabs tabs = common;
        tabs.insert(tabs.end(), more.begin(), more.end());
        return tabs;
    };
    struct Case {
        const char* name;
        // A function and not a layer, so the layer is created when its row runs and later rows'
        // layers are not yet in the document.
        std::function<KavoLayer*()> make;
        Tabs tabs;
    } cases[] = {
        { "vector layer", [&] { return Add(new MeshLayer); }, with({ L::TAB_VECTORS }) },
        { "vector layer in a masking group", [&] { return InGroup(new MeshLayer, 1); },
          with({ L::TAB_MASKING, L::TAB_VECTORS }) },
        { "vector layer in a plain group", [&] { return InGroup(new MeshLayer, 0); }, with({ L::TAB_VECTORS }) },
        { "group", [&] { return Add(new GroupLayer); }, with({ L::TAB_MASKING, L::TAB_DEPTH_SORT }) },
        { "bone layer", [&] { return Add(new BoneLayer); },
          with({ L::TAB_MASKING, L::TAB_DEPTH_SORT, L::TAB_BONES }) },
        { "switch layer", [&] { return Add(KavoLayer::CreateLayerOfType(LT_SWITCH)); },
          with({ L::TAB_BONES, L::TAB_SWITCH }) },
        { "switch layer in a masking group", [&] { return InGroup(KavoLayer::CreateLayerOfType(LT_SWITCH), 2); },
          with({ L::TAB_MASKING, L::TAB_BONES, L::TAB_SWITCH }) },
        { "image layer", [&] { return Add(new ImageLayer); }, with({ L::TAB_IMAGE }) },
        { "image layer whose movie has sound",
          [&] {
              // Four zero samples give the image a sound without loading a movie. Against the
              // plain image row above, this sound is the one difference, and it adds the Audio
              // tab. The test deletes neither the sound nor the samples.
              auto* image = Add(new ImageLayer);
              image->fSound = new QV_SoundFile;
              image->fSound->fSamples = new float[4]();
              image->fSound->fTotalSamples = 4;
              return image;
          },
          with({ L::TAB_IMAGE, L::TAB_AUDIO }) },
        { "particle layer", [&] { return Add(KavoLayer::CreateLayerOfType(LT_PARTICLE)); }, common },
        { "3D layer", [&] { return Add(KavoLayer::CreateLayerOfType(LT_3D)); }, common },
        { "note layer", [&] { return Add(KavoLayer::CreateLayerOfType(LT_NOTE)); }, with({ L::TAB_NOTE }) },
        { "audio layer", [&] { return Add(new AudioLayer); }, with({ L::TAB_AUDIO }) },
        { "patch layer", [&] { return Add(KavoLayer::CreateLayerOfType(LT_PATCH)); }, with({ L::TAB_PATCH }) },
    };
    for (const Case& c : cases) {
        KavoLayer* layer = c.make();
        LayerDlog dialog(fWindow, &fDoc, layer);
        EXPECT_EQ(dialog.Tabs(), c.tabs) << c.name;
        EXPECT_EQ(dialog.TabView()->CountTabs(), static_cast<int32_t>(c.tabs.size())) << c.name;
        // Walks every tab value, so a page built for a tab that is not listed fails too. Page
        // gives null for a tab the layer kind lacks, which callers have to expect.
        for (int32_t i = 0; i < L::TAB_COUNT; ++i) {
            const auto tab = static_cast<L::Tab>(i);
            const bool shown = std::find(c.tabs.begin(), c.tabs.end(), tab) != c.tabs.end();
            EXPECT_EQ(dialog.Page(tab) != nullptr, shown) << c.name << ", tab " << i;
        }
        // The selected tab is read only after this fill.
        dialog.UpdateWidgets(false);
        // The Note tab is last in its list: with four tabs the expected index is 3, and other
        // kinds open on index 0.
        const int32_t opened = layer->LayerType() == LT_NOTE ? static_cast<int32_t>(c.tabs.size()) - 1 : 0;
        EXPECT_EQ(dialog.TabView()->Selected(), opened) << c.name << ": a note layer opens on its Note tab";
    }
}

TEST_F(LayerDialog, TheDialogIsNamedForItsPlaceAndFocusesTheWholeNameUnlessTheLayerIsAPatch)
{
    struct Case {
        int32_t type;
        bool focused;
    } cases[] = { { LT_VECTOR, true }, { LT_GROUP, true }, { LT_PATCH, false } };
    for (const Case& c : cases) {
        KavoLayer* layer = Add(KavoLayer::CreateLayerOfType(c.type));
        layer->SetName("Arm");
        // The hook sets these while the dialog is open. After Run the two pointers are only
        // compared, never followed, because the controls belong to the dialog.
        QV_View* focus = nullptr;
        QV_TextControl* name = nullptr;
        // -1 matches neither end of a selected name, so values the hook failed to set cannot pass.
        int32_t anchor = -1, caret = -1;
        bool enabled = true;
        EXPECT_EQ(Run(layer,
                      [&](Dialog& dialog) {
                          EXPECT_EQ(dialog.fTitle, QV_String("Layer Settings"));
                          EXPECT_EQ(dialog.fName, QV_String("LayerDlog"));
                          name = dialog.General()->NameField();
                          focus = dialog.FocusView();
                          enabled = name->IsEnabled();
                          anchor = name->fAnchor;
                          caret = name->fCaret;
                          PressCancel(dialog);
                      }),
                  MSG_CANCEL);
        EXPECT_EQ(enabled, c.focused) << c.type;
        EXPECT_EQ(focus == name, c.focused) << c.type;
        // A fully selected "Arm" has its anchor at 0 and its caret at 3. A patch layer's name
        // field is disabled and unfocused, so its selection is not checked.
        if (c.focused) {
            EXPECT_EQ(anchor, 0) << c.type;
            EXPECT_EQ(caret, static_cast<int32_t>(std::string(layer->Name()).size())) << c.type;
        }
    }
}

TEST_F(LayerDialog, OkStoresEveryPageUnderOneUndoSnapshotBringsTheDocumentToItsFrameAndTellsTheWindows)
{
    auto* layer = Add(new MeshLayer);
    layer->SetName("Arm");
    layer->SetAnimatedLayerEffects(true);
    layer->fAlpha.SetValue(0, 0.8f);
    // Frame 12 lies away from the opacity key at frame 0, so the values read back at 12 show that
    // OK wrote at the document's frame.
    fDoc.SetCurFrame(12);
    // Taken after the whole setup, since this is the state that a single undo has to bring back.
    const std::string before = dialogtest::SavedText(fDoc);
    ASSERT_EQ(fDoc.fUndoLevel, 0);
    // The setup may have marked the document or told the windows already. Clearing both leaves
    // only what the dialog run causes.
    fDoc.fDirty = false;
    fApp.fWhats.clear();

    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      G* general = dialog.General();
                      Type(dialog, general->NameField(), "Leg");
                      Type(dialog, general->EffectField(G::EFFECT_OPACITY), "50");
                      InjectClick(dialog.Window(), general->FlipHBox());
                      // A value the layer shows that its keys no longer give.
                      PostCall(dialog.Window(), [layer] { layer->fShadowAngle.SetCurrentValue(9.0f); });
                      // Queued last, so the typing, the click and the changed shadow angle are all
                      // handled before OK stores.
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_STREQ(layer->Name(), "Leg");
    EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(12), 0.5f);
    EXPECT_TRUE(layer->fFlipH.GetValue(12));
    EXPECT_FLOAT_EQ(layer->fAlpha.Value(), 0.5f);
    // The posted call set the shown angle to 9 without touching its keys. The two agree again only
    // if the layer was evaluated anew at frame 12.
    EXPECT_FLOAT_EQ(layer->fShadowAngle.Value(), layer->fShadowAngle.GetValue(12)) << "the layer was brought to the document's frame";
    EXPECT_EQ(fDoc.fUndoLevel, 1) << "one snapshot for the whole dialog";
    EXPECT_TRUE(fDoc.fDirty);
    const std::vector<int32_t> told { 1001, 1006, 1001 };
    std::vector<int32_t> sent;
    // Codes from 6000 up are dropped, so that other traffic cannot disturb the exact sequence
    // compared below.
    std::copy_if(fSent.begin(), fSent.end(), std::back_inserter(sent), [](int32_t what) { return what < 6000; });
    EXPECT_EQ(sent, told) << "stored, then closed";
    EXPECT_TRUE(Has(fApp.fWhats, 1001) && Has(fApp.fWhats, 1006)) << "through the dialog's window to its owner";

    fDoc.Undo();
    EXPECT_EQ(dialogtest::SavedText(fDoc), before) << "undo restores every value";
}

// A refused OK beeps, writes the nearest allowed value into the field and keeps the dialog open.
// Typing 500 as opacity shows 100, and the second OK stores 1.0. Values on the limit, such as blur
// 256 and opacity 0, pass at the first OK.
TEST_F(LayerDialog, ATypedValueOutOfRangeIsShownCorrectedAndTheSecondOkAccepts)
{
    struct Case {
        const char* name;
        // The outline rows carry EFFECT_COUNT as a filler. It is never used to look up a field,
        // because outline is tested first both here and when the stored value is read.
        G::Effect effect;
        bool outline;
        const char* typed;
        const char* shown;
        bool firstOk;
    } cases[] = {
        { "opacity 500", G::EFFECT_OPACITY, false, "500", "100", false },
        { "blur 300", G::EFFECT_BLUR, false, "300", "256", false },
        { "auto shading 999", G::EFFECT_AUTO_SHADING, false, "999", "256", false },
        { "outline 0", G::EFFECT_COUNT, true, "0", "1", false },
        { "outline 45", G::EFFECT_COUNT, true, "45", "30", false },
        { "blur 256", G::EFFECT_BLUR, false, "256", "256", true },
        { "opacity 0", G::EFFECT_OPACITY, false, "0", "0", true },
    };
    for (const Case& c : cases) {
        auto* layer = Add(new MeshLayer);
        layer->fAlpha.SetValue(0, 0.5f);
        layer->fLayerOutline.SetValue(0, true);
        // Widths are stored as a fraction of the frame height, so 5 is divided by it here and
        // multiplied back below. The starting opacity of 50 and width of 5 differ from each
        // expected result, so a value that was not stored would be noticed.
        layer->fOutlineWidth.SetValue(0, 5.0f / kFrameHeight);
        std::string afterFirst;
        bool openAfterFirst = false;
        const int32_t result = Run(layer, [&](Dialog& dialog) {
            G* general = dialog.General();
            QV_TextControl* field =
                c.outline ? general->OutlineWidthField() : general->EffectField(c.effect);
            Type(dialog, field, c.typed);
            PressOk(dialog);
            // Has to be posted to run after the first OK was handled. The second OK is pressed
            // from inside it, so it is sent only when the first was refused. The field pointer is
            // copied because it is local to the hook.
            PostCall(dialog.Window(), [&, field] {
                afterFirst = field->Value();
                openAfterFirst = QV_Wnd::IsLiveWindow(dialog.Window());
                PressOk(dialog);
            });
        });
        EXPECT_EQ(result, MSG_OK) << c.name;
        // An accepted first OK closes the dialog before the posted check can run.
        EXPECT_EQ(openAfterFirst, !c.firstOk) << c.name;
        if (!c.firstOk) {
            EXPECT_EQ(afterFirst, c.shown) << c.name;
        }
        EXPECT_EQ(Beeps(), c.firstOk ? 0 : 1) << c.name;
        // The counter runs on across cases; without this the second refused row would count 2
        // beeps.
        Beeps() = 0;
        // Converts back to the unit typed in the field: percent for opacity, frame height units
        // for the rest. The final branch serves auto shading. Float rounding in the conversion is
        // why the comparison has a tolerance.
        const float stored = c.outline                          ? layer->fOutlineWidth.GetValue(0) * kFrameHeight
                             : c.effect == G::EFFECT_OPACITY    ? layer->fAlpha.GetValue(0) * 100.0f
                             : c.effect == G::EFFECT_BLUR       ? layer->fBlur.GetValue(0) * kFrameHeight
                                                                : layer->ambientOcclusion.GetValue(0) * kFrameHeight;
        EXPECT_NEAR(stored, std::stof(c.shown), 1e-3) << c.name;
    }
}

TEST_F(LayerDialog, CancelWritesNothingAndStillRedrawsTheCanvas)
{
    auto* layer = Add(new MeshLayer);
    layer->SetName("Arm");
    const std::string before = dialogtest::SavedText(fDoc);
    fDoc.fDirty = false;
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      G* general = dialog.General();
                      Type(dialog, general->NameField(), "Leg");
                      // Out of range on purpose: OK would refuse it with a beep, so the silence
                      // checked below shows that Cancel skips validation.
                      Type(dialog, general->EffectField(G::EFFECT_OPACITY), "500");
                      InjectClick(dialog.Window(), general->VisibleBox());
                      PressCancel(dialog);
                  }),
              MSG_CANCEL);
    EXPECT_EQ(dialogtest::SavedText(fDoc), before);
    EXPECT_EQ(fDoc.fUndoLevel, 0);
    EXPECT_FALSE(fDoc.fDirty);
    // OK sends both codes, Cancel only 1001.
    EXPECT_TRUE(Has(fSent, 1001));
    EXPECT_FALSE(Has(fSent, 1006));
    EXPECT_EQ(Beeps(), 0) << "Cancel checks nothing";
}

TEST_F(LayerDialog, WithoutALayerTheDialogShowsNoTabsAndTouchesNothing)
{
    // Gives the document a layer that the dialog could wrongly fall back on when it is handed
    // none.
    Add(new MeshLayer);
    const std::string before = dialogtest::SavedText(fDoc);
    // Covers a missing document as well as one without a chosen layer. The cast gives both list
    // entries the same type, which the loop needs.
    for (KavoDoc* doc : { static_cast<KavoDoc*>(nullptr), &fDoc }) {
        LayerDlog dialog(fWindow, doc, nullptr);
        EXPECT_TRUE(dialog.Tabs().empty());
        EXPECT_EQ(dialog.TabView()->CountTabs(), 0);
        dialog.UpdateWidgets(false);
        // Filling, validating and storing are called in the order a real run uses, and each must
        // cope with a null layer.
        EXPECT_TRUE(dialog.OnValidate());
        dialog.UpdateWidgets(true);
    }
    EXPECT_EQ(dialogtest::SavedText(fDoc), before);
    EXPECT_EQ(fDoc.fUndoLevel, 0);
}
