// The Blend Morphs dialog: which actions are morphs, the alert without one, the blended values,
// the previews that leave the document as it was, and what OK and Cancel keep.
#include "app/dialogs/poseblenddlog.h"

#include "framework/core/application/alert.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/dialogs/commanddialogsupport.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

constexpr int32_t kFrame = 10;
constexpr float kFirstValue = 0.2f;
constexpr float kOwnValue = 0.5f;

// The alert handler is a plain function without captures, so its records go to this shared list,
// which SetUp and the cases that count alerts clear first.
std::vector<AlertRecord>& Alerts()
{
    static std::vector<AlertRecord> alerts;
    return alerts;
}

// Takes the place of the alert window: it records the alert and answers 0 at once, so that a
// dialog raising one during construction does not wait for a user.
int KeepAlert(const AlertRecord& alert, QV_Wnd*)
{
    Alerts().push_back(alert);
    return 0;
}

// Between the two ActivatePose calls the key goes to the named action; the second call, with no
// name, makes the layer's own keys current again. A key at frame 1 yields a one-frame action,
// which is what counts as a morph; a key at frame 2 does not.
void KeyPose(KavoLayer& layer, const char* name, int32_t frame, float x)
{
    layer.ActivatePose(name, true);
    layer.fTranslation.SetValue(frame, QV_Vector3(x, 0.0f, 0.0f));
    layer.ActivatePose(nullptr, true);
}

// A layer whose translation x is kFirstValue at frame 0 and kOwnValue at kFrame, with the
// morphs Smile (x 1) and Frown (x -1) and the two-frame action Walk between them.
class BlendMorphs : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The dialog keeps this choice from one instance to the next, so a test that turns it on
        // would change the blend of later tests.
        PoseBlendDlog::RememberedRelative() = false;
        Alerts().clear();
        SetAlertHandler(KeepAlert);
        fDoc.SetEndFrame(100);
        fLayer = new MeshLayer;
        fLayer->SetName("Face");
        fDoc.AddLayer(fLayer);
        fLayer->fTranslation.SetValue(0, QV_Vector3(kFirstValue, 0.0f, 0.0f));
        fLayer->fTranslation.SetValue(kFrame, QV_Vector3(kOwnValue, 0.0f, 0.0f));
        KeyPose(*fLayer, "Smile", 1, 1.0f);
        // Walk is keyed between the two morphs, so their entries being adjacent shows that it was
        // skipped and not merely sorted last.
        KeyPose(*fLayer, "Walk", 2, 3.0f);
        KeyPose(*fLayer, "Frown", 1, -1.0f);
        fDoc.SetSelLayer(fLayer);
        fDoc.SetCurFrame(kFrame);
        // As if just saved.
        fDoc.fDirty = false;
    }
    void TearDown() override
    {
        SetAlertHandler(nullptr);
        PoseBlendDlog::RememberedRelative() = false;
        DialogTest::TearDown();
    }

    float X(int32_t frame) { return fLayer->fTranslation.GetValue(frame).x; }

    KavoDoc fDoc;
    MeshLayer* fLayer = nullptr;
};

} // namespace

TEST_F(BlendMorphs, TheMorphsAreTheOneFrameActionsOtherThanTheActiveOneEachWithASlider)
{
    PoseBlendDlog dialog(&fDoc, nullptr);
    // Entry 0 has an empty name and is the Default; Smile and Frown follow. The count is asserted
    // because the lines below index three entries.
    ASSERT_EQ(dialog.CountEntries(), 3);
    const std::vector<std::string> names { dialog.EntryName(0), dialog.EntryName(1), dialog.EntryName(2) };
    EXPECT_EQ(names, (std::vector<std::string> { "", "Smile", "Frown" }));
    // Weights are whole percents, from 0 to 100, and every one starts at 0.
    for (int32_t i = 0; i < 3; ++i) {
        QV_Slider* slider = dialog.Slider(i);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->fMinimum, 0);
        EXPECT_EQ(slider->fMaximum, 100);
        EXPECT_EQ(slider->fValue, 0);
        EXPECT_EQ(slider->Width(), PoseBlendDlog::kSliderWidth);
        EXPECT_EQ(slider->fMessage, PoseBlendDlog::kSliderMessage);
    }
    EXPECT_EQ(dialog.RelativeBox()->fMessage, PoseBlendDlog::kRelativeMessage);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(BlendMorphs, ALayerWithoutAMorphOtherThanTheActiveActionGetsTheAlertAndNoContent)
{
    struct Case {
        const char* what;
        std::vector<const char*> oneFrame;
        const char* active;
    } cases[] = {
        { "no action", {}, nullptr },
        { "the only morph is active", { "Blink" }, "Blink" },
    };
    for (const Case& c : cases) {
        Alerts().clear();
        KavoDoc doc;
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        for (const char* name : c.oneFrame)
            KeyPose(*layer, name, 1, 1.0f);
        KeyPose(*layer, "Walk", 2, 1.0f);
        doc.SetSelLayer(layer);
        // Excluding the active Blink leaves just Walk, which has two frames, so only the Default
        // entry remains.
        if (c.active)
            layer->ActivatePose(c.active, false);
        // The constructor itself raises the alert and adds no controls, hence the null buttons
        // below.
        PoseBlendDlog dialog(&doc, nullptr);
        EXPECT_EQ(dialog.CountEntries(), 1) << c.what;
        EXPECT_EQ(dialog.fDefaultButton, nullptr) << c.what;
        EXPECT_EQ(dialog.RelativeBox(), nullptr) << c.what;
        ASSERT_EQ(Alerts().size(), 1u) << c.what;
        EXPECT_EQ(Alerts()[0].kind, ALERT_INFORMATION);
        EXPECT_STREQ(Alerts()[0].message.Buffer(), "There are no blendable morphs for this layer.");
        EXPECT_STREQ(Alerts()[0].button1.Buffer(), "OK");
        EXPECT_FALSE(Alerts()[0].Given(4)) << "a single button";
        // Nothing to take: the document stays as it was.
        dialog.UpdateWidgets(false);
        dialog.UpdateWidgets(true);
        EXPECT_FALSE(doc.IsUndoable()) << c.what;
    }
}

TEST_F(BlendMorphs, TakingTheValuesKeysTheWeightedBlendAtTheCurrentFrame)
{
    // With the own value 0.5 and 0.2 at frame 0, Smile at 50 gives 0.5 * 1 + 0.5 * 0.5 = 0.75, and
    // both at 100 give (1 - 1) / 2 = 0. Relative weights add differences from the value at frame 0
    // and are not normalised: 0.2 + 0.5 * 0.8 = 0.6, and 0.2 + 0.8 - 0.5 * 1.2 = 0.4.
    struct Case {
        const char* what;
        bool relative;
        std::vector<int32_t> sliders; // Default, Smile, Frown
        float expected;               // NAN: nothing changes
    } cases[] = {
        // Below a total weight of 1 the layer's own value at the frame makes up the rest.
        { "Smile half", false, { 0, 50, 0 }, 0.5f * 1.0f + 0.5f * kOwnValue },
        { "Smile and Frown over a total of 2", false, { 0, 100, 100 }, 0.0f },
        { "relative Smile half", true, { 0, 50, 0 }, kFirstValue + 0.5f * (1.0f - kFirstValue) },
        { "relative Smile and Frown", true, { 0, 100, 50 },
          kFirstValue + (1.0f - kFirstValue) + 0.5f * (-1.0f - kFirstValue) },
        { "all weights zero", false, { 0, 0, 0 }, NAN },
    };
    for (const Case& c : cases) {
        const std::string before = SavedText(fDoc);
        PoseBlendDlog dialog(&fDoc, nullptr);
        dialog.UpdateWidgets(false);
        dialog.RelativeBox()->SetValue(c.relative);
        for (int32_t i = 0; i < 3; ++i)
            dialog.Slider(i)->SetValue(c.sliders[i]);
        dialog.UpdateWidgets(true);
        // NaN compares unequal even to itself, so the marker has to be tested with isnan.
        if (std::isnan(c.expected)) {
            EXPECT_FLOAT_EQ(X(kFrame), kOwnValue) << c.what;
            // The text must match after this Undo whether or not the zero weights left an undo
            // state behind.
            fDoc.Undo();
            EXPECT_EQ(SavedText(fDoc), before) << c.what;
            continue;
        }
        EXPECT_NEAR(X(kFrame), c.expected, 1e-5f) << c.what;
        // The document went to frame 0 and back, so the layer shows the new key.
        EXPECT_EQ(fDoc.CurFrame(), kFrame);
        EXPECT_NEAR(fLayer->fTranslation.Value().x, c.expected, 1e-5f) << c.what;
        EXPECT_TRUE(fDoc.fDirty) << c.what;
        // Besides checking the undo state, this puts the document back so that the next case
        // blends from the same 0.5.
        fDoc.Undo();
        EXPECT_EQ(SavedText(fDoc), before) << "one undo state: " << c.what;
        EXPECT_FALSE(fDoc.IsUndoable()) << c.what;
        // Cleared again, or the next case's check of the flag would pass without a change.
        fDoc.fDirty = false;
    }
}

TEST_F(BlendMorphs, TheDefaultWeightBlendsInTheLayersOwnValue)
{
    // The own value 0.5 from frame 0 on, so that it is the same at frame 0 and at the frame.
    fLayer->fTranslation.SetValue(0, QV_Vector3(kOwnValue, 0.0f, 0.0f));
    PoseBlendDlog dialog(&fDoc, nullptr);
    dialog.UpdateWidgets(false);
    dialog.Slider(0)->SetValue(50);
    dialog.Slider(1)->SetValue(50);
    // The weights total 1, so there is no remainder to fill: 0.5 * 1 from Smile plus 0.5 * 0.5
    // from Default gives 0.75.
    dialog.UpdateWidgets(true);
    EXPECT_NEAR(X(kFrame), 0.5f * 1.0f + 0.5f * kOwnValue, 1e-5f);
}

// What the canvas was shown at a preview: the value at the frame and the weights then.
struct Previewed {
    float x;
    float smile;
    float frown;
};

TEST_F(BlendMorphs, EverySliderMovePreviewsTheBlendAndUndoesItAndOkAppliesItOnce)
{
    const std::string before = SavedText(fDoc);
    std::vector<Previewed> previewed;
    std::vector<std::string> textsAfterMoves;
    // Starts true so that the check fails if the posted call never runs.
    bool dirtyAfterMoves = true;
    // Null until the dialog is shown; sends made earlier are then skipped instead of reading
    // sliders through it.
    Hooked<PoseBlendDlog>* shownDialog = nullptr;
    auto* dialog = new Hooked<PoseBlendDlog>(
        [&](Hooked<PoseBlendDlog>& shown) {
            QV_Wnd* window = shown.Window();
            shownDialog = &shown;
            // Smile, then Frown, at about a half each.
            InjectClick(window, shown.Slider(1));
            PostCall(window, [&] { textsAfterMoves.push_back(SavedText(fDoc)); });
            InjectClick(window, shown.Slider(2));
            PostCall(window, [&] {
                textsAfterMoves.push_back(SavedText(fDoc));
                dirtyAfterMoves = fDoc.fDirty;
            });
            InjectClick(window, shown.fDefaultButton);
            PostSafetyEnd(window);
        },
        &fDoc, fWindow);
    // Called during the send itself, while the blend is still in the document; reading after the
    // click would find the own value 0.5.
    dialog->fOnSend = [&](int32_t what) {
        if (what == 1001 && shownDialog)
            previewed.push_back({ X(kFrame), shownDialog->Slider(1)->fValue / 100.0f,
                                  shownDialog->Slider(2)->fValue / 100.0f });
    };
    fApp.fWhats.clear();
    EXPECT_EQ(dialog->DoModal(), MSG_OK);

    // front() and back() below need at least one element; two slider moves give at least two
    // previews.
    ASSERT_GE(previewed.size(), 2u);
    // The canvas was told while the blend was in place.
    for (const Previewed& shown : previewed) {
        // The weight a click gives depends on where it lands, so the expected value is computed
        // from the recorded weights. Smile 0.5 alone gives 0.5 + 0.5 * 0.5 = 0.75; with Frown 0.5
        // as well the total is 1 and the result 0.
        const float total = shown.smile + shown.frown;
        const float expected = total < 1.0f ? shown.smile - shown.frown + (1.0f - total) * kOwnValue
                                            : (shown.smile - shown.frown) / total;
        EXPECT_NEAR(shown.x, expected, 1e-5f) << shown.smile << " " << shown.frown;
    }
    EXPECT_GT(previewed.front().smile, 0.0f);
    EXPECT_GT(previewed.back().frown, 0.0f);
    ASSERT_EQ(textsAfterMoves.size(), 2u);
    EXPECT_EQ(textsAfterMoves[0], before);
    EXPECT_EQ(textsAfterMoves[1], before);
    EXPECT_FALSE(dirtyAfterMoves) << "a preview leaves the changed flag as it found it";
    EXPECT_NE(std::find(fApp.fWhats.begin(), fApp.fWhats.end(), 1001), fApp.fWhats.end());

    EXPECT_NEAR(X(kFrame), previewed.back().x, 1e-6f) << "OK applies the last preview for good";
    EXPECT_TRUE(fDoc.fDirty);
    fDoc.Undo();
    EXPECT_EQ(SavedText(fDoc), before);
    EXPECT_FALSE(fDoc.IsUndoable()) << "one undo state";
}

TEST_F(BlendMorphs, RelativeBlendDisablesDefaultRedrawsThePreviewAndIsRemembered)
{
    std::vector<bool> defaultEnabled;
    // Negative means not counting yet; the count starts at 0 once the dialog is shown, so sends
    // during opening are left out.
    int32_t redraws = -1;
    auto* dialog = new Hooked<PoseBlendDlog>(
        [&](Hooked<PoseBlendDlog>& shown) {
            QV_Wnd* window = shown.Window();
            defaultEnabled.push_back(shown.Slider(0)->IsEnabled());
            redraws = 0;
            InjectClick(window, shown.RelativeBox());
            PostCall(window, [&] { defaultEnabled.push_back(shown.Slider(0)->IsEnabled()); });
            InjectClick(window, shown.fDefaultButton);
            PostSafetyEnd(window);
        },
        &fDoc, fWindow);
    dialog->fOnSend = [&](int32_t what) {
        if (what == 1001 && redraws >= 0)
            ++redraws;
    };
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_EQ(defaultEnabled, (std::vector<bool> { true, false }));
    // The count covers the whole run, so it also shows that OK with all weights at zero adds no
    // 1001.
    EXPECT_EQ(redraws, 1) << "toggling the box previews once";
    EXPECT_TRUE(PoseBlendDlog::RememberedRelative());

    PoseBlendDlog next(&fDoc, nullptr);
    next.UpdateWidgets(false);
    EXPECT_TRUE(next.RelativeBox()->Value());
    EXPECT_FALSE(next.Slider(0)->IsEnabled());
}

TEST_F(BlendMorphs, CancelAfterPreviewsLeavesASavedDocumentUnchanged)
{
    const std::string before = SavedText(fDoc);
    auto* dialog = new Hooked<PoseBlendDlog>(
        [&](Hooked<PoseBlendDlog>& shown) {
            QV_Wnd* window = shown.Window();
            InjectClick(window, shown.Slider(1));
            // Leaves previews from both a slider and the box behind, the second with a non-zero
            // Smile weight.
            InjectClick(window, shown.RelativeBox());
            InjectClick(window, shown.fCancelButton);
            PostSafetyEnd(window);
        },
        &fDoc, fWindow);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_EQ(SavedText(fDoc), before);
    EXPECT_FALSE(fDoc.fDirty) << "closing asks to save nothing";
}
