// The Physics Nudge dialog: the remembered direction and amount, the amount's bounds, and the
// nudge keys it writes on the selected layers under one undo state.
#include "app/dialogs/nudgedlog.h"

#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_angleknob.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/dialogs/commanddialogsupport.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace dialogtest;

namespace {

// Pi/2 in radians, rounded to float. A nudge in this direction has an x near 0 and the whole
// amount in y.
constexpr float kQuarterTurn = 1.5707964f;

class PhysicsNudge : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The remembered values outlive each dialog, so every test starts from the defaults;
        // otherwise an amount kept by one test would show in the next one's dialog.
        NudgeDlog::RememberedValues() = NudgeDlog::Remembered();
        fDoc.SetEndFrame(100);
        for (int32_t i = 0; i < 3; ++i) {
            auto* layer = new MeshLayer;
            layer->SetName(("Layer " + std::to_string(i)).c_str());
            fDoc.AddLayer(layer);
            fLayers[i] = layer;
        }
        // Timing offsets of 0, 4 and -3 frames.
        fLayers[1]->timingOffset = 4;
        fLayers[2]->timingOffset = -3;
        fDoc.SetSelLayer(fLayers[0]);
        // With the offsets added, document frame 12 is frame 12 on layer 0, 12 + 4 = 16 on layer 1
        // and 12 - 3 = 9 on layer 2.
        fDoc.SetCurFrame(12);
    }
    void TearDown() override
    {
        NudgeDlog::RememberedValues() = NudgeDlog::Remembered();
        DialogTest::TearDown();
    }

    // A dialog without a window, its values shown, given the direction and the amount, then
    // taken, as the dialog window does on OK.
    void Nudge(float direction, const char* amount)
    {
        NudgeDlog dialog(&fDoc, nullptr);
        // Fills the widgets from the remembered values. It has to come before the SetValue calls,
        // or it would overwrite them.
        dialog.UpdateWidgets(false);
        dialog.Direction()->SetValue(direction);
        dialog.Amount()->SetValue(amount);
        // A failed check leaves only this helper, not the calling test, and nothing is then keyed.
        // Callers pass amounts from 0.01 to 1000.
        ASSERT_TRUE(dialog.OnValidate());
        dialog.UpdateWidgets(true);
    }

    KavoDoc fDoc;
    MeshLayer* fLayers[3] = {};
};

void ExpectNudgeAt(KavoLayer* layer, int32_t frame, float x, float y)
{
    // A missing key ends the helper here, so the comparison below is about a key and not about
    // whatever the channel yields between keys.
    ASSERT_TRUE(layer->fPhysicsNudge.HasKey(frame)) << layer->Name() << " at " << frame;
    const QV_Vector2 nudge = layer->fPhysicsNudge.GetValue(frame);
    // Float rounding of the turn, relative to the amount.
    const float tolerance = 1e-5f * std::max(1.0f, std::hypot(x, y));
    EXPECT_NEAR(nudge.x, x, tolerance) << layer->Name();
    EXPECT_NEAR(nudge.y, y, tolerance) << layer->Name();
}

} // namespace

TEST_F(PhysicsNudge, EverySelectedLayerIsKeyedAtItsOwnFrameUnderOneUndoState)
{
    fLayers[1]->SetSecondarySelection(true);
    fLayers[2]->SetSecondarySelection(true);
    fLayers[0]->SetSecondarySelection(false);
    // Cleared so that the flag checked below can only come from the nudge.
    fDoc.fDirty = false;
    Nudge(kQuarterTurn, "2");

    ExpectNudgeAt(fLayers[1], 16, 0.0f, 2.0f);
    ExpectNudgeAt(fLayers[2], 9, 0.0f, 2.0f);
    EXPECT_FALSE(fLayers[0]->fPhysicsNudge.HasKey(12)) << "the current layer is not among the selection";
    EXPECT_EQ(fLayers[1]->curFrame, 16) << "set to the document's frame";
    EXPECT_EQ(fLayers[2]->curFrame, 9);
    EXPECT_TRUE(fDoc.fDirty);

    fDoc.Undo();
    EXPECT_FALSE(fLayers[1]->fPhysicsNudge.HasKey(16)) << "one undo takes back every layer";
    EXPECT_FALSE(fLayers[2]->fPhysicsNudge.HasKey(9));
    // Two layers were keyed, yet after a single Undo nothing is left to take back.
    EXPECT_FALSE(fDoc.IsUndoable());
}

TEST_F(PhysicsNudge, WithOneSelectedLayerTheCurrentLayerIsKeyed)
{
    // A single secondary selection counts as none: the current layer is the one.
    fLayers[2]->SetSecondarySelection(true);
    fDoc.SetSelLayer(fLayers[1]);
    // Direction 0 points along x, so 3.5 goes entirely there, at layer 1's own frame 16.
    Nudge(0.0f, "3.5");
    ExpectNudgeAt(fLayers[1], 16, 3.5f, 0.0f);
    EXPECT_FALSE(fLayers[2]->fPhysicsNudge.HasKey(9));
    EXPECT_FALSE(fLayers[0]->fPhysicsNudge.HasKey(12));
}

TEST_F(PhysicsNudge, TheNextDialogShowsTheLastDirectionAndAmountFirstZeroAndTwo)
{
    NudgeDlog first(&fDoc, nullptr);
    first.UpdateWidgets(false);
    EXPECT_FLOAT_EQ(first.Direction()->Value(), 0.0f);
    EXPECT_FLOAT_EQ(first.Amount()->FloatValue(), 2.0f);
    EXPECT_EQ(first.FocusView(), first.Amount());

    Nudge(kQuarterTurn, "7.25");
    // A separate dialog, so both values can only have come through RememberedValues().
    NudgeDlog next(&fDoc, nullptr);
    next.UpdateWidgets(false);
    EXPECT_NEAR(next.Direction()->fKnob->Value(), kQuarterTurn, 1e-6f);
    EXPECT_NEAR(std::atof(next.Direction()->fDegrees->Value()), 90.0, 1e-3);
    EXPECT_FLOAT_EQ(next.Amount()->FloatValue(), 7.25f);

    // A turn beyond a full circle comes back within it.
    Nudge(kQuarterTurn + QV_AngleKnob::kTwoPi, "2");
    // 1.5708 + 6.2832 = 7.8540 goes in and 1.5708 comes back. The tolerance is wider than 1e-6
    // because the larger float has coarser steps.
    EXPECT_NEAR(NudgeDlog::RememberedValues().direction, kQuarterTurn, 1e-5f);
}

TEST_F(PhysicsNudge, AnAmountOutsideItsBoundsTakesTheBoundAndIsRefused)
{
    struct Case {
        const char* typed;
        bool valid;
        float shown;
    } cases[] = {
        { "0", false, 0.01f },
        { "-4", false, 0.01f },
        { "2000", false, 1000.0f },
        { "0.01", true, 0.01f },
        { "1000", true, 1000.0f },
    };
    for (const Case& c : cases) {
        NudgeDlog dialog(&fDoc, nullptr);
        dialog.UpdateWidgets(false);
        dialog.Amount()->SetValue(c.typed);
        // OnValidate corrects as well as judges: "2000" gives false and leaves 1000 in the field,
        // so a second call would accept it. The bounds themselves are valid.
        EXPECT_EQ(dialog.OnValidate(), c.valid) << c.typed;
        EXPECT_FLOAT_EQ(dialog.Amount()->FloatValue(), c.shown) << c.typed;
    }
}

TEST_F(PhysicsNudge, AShownDialogRefusesTheFirstOkOfATooLargeAmountAndKeysTheBoundOnTheSecond)
{
    std::string shownAfterRefusal;
    // -1 cannot be a beep count, so it shows that the posted call never ran.
    int32_t beepsAfterRefusal = -1;
    auto* dialog = new Hooked<NudgeDlog>(
        [&](Hooked<NudgeDlog>& shown) {
            QV_Wnd* window = shown.Window();
            shown.Direction()->SetValue(kQuarterTurn);
            shown.Amount()->SetValue("2000");
            InjectClick(window, shown.fDefaultButton);
            // Posted between the two clicks so that it reads the field after the first OK was
            // refused and before the second is taken.
            PostCall(window, [&] {
                shownAfterRefusal = shown.Amount()->Value();
                beepsAfterRefusal = Beeps();
            });
            InjectClick(window, shown.fDefaultButton);
            PostSafetyEnd(window);
        },
        &fDoc, fWindow);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_EQ(shownAfterRefusal, "1000");
    EXPECT_EQ(beepsAfterRefusal, 1);
    // Layer 0 has no offset, so its key is at frame 12; at an amount of 1000 the tolerance is
    // 0.01.
    ExpectNudgeAt(fLayers[0], 12, 0.0f, 1000.0f);
    EXPECT_FLOAT_EQ(NudgeDlog::RememberedValues().amount, 1000.0f);
}

TEST_F(PhysicsNudge, CancelKeysNothingAndRemembersNothing)
{
    auto* dialog = new Hooked<NudgeDlog>(
        [&](Hooked<NudgeDlog>& shown) {
            // 9 is a valid amount, so only the cancel can account for the missing key.
            shown.Amount()->SetValue("9");
            InjectClick(shown.Window(), shown.fCancelButton);
            PostSafetyEnd(shown.Window());
        },
        &fDoc, fWindow);
    fDoc.fDirty = false;
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_FALSE(fLayers[0]->fPhysicsNudge.HasKey(12));
    EXPECT_FALSE(fDoc.fDirty);
    EXPECT_FALSE(fDoc.IsUndoable());
    EXPECT_FLOAT_EQ(NudgeDlog::RememberedValues().amount, 2.0f);
}
