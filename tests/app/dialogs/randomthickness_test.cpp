// The Random Line Width dialog: the seeded whole-pixel widths of the selected points, the
// live re-application, the bounds of the fields, the remembered widths and Cancel.
#include "app/dialogs/randomthickness.h"

#include "framework/core/values/qv_crandom.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "tests/app/dialogs/commanddialogsupport.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <cmath>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// Widths are stored as fractions of the document height, so this also converts them to pixels: 3 /
// 480 = 0.00625.
constexpr int32_t kHeight = 480;
// Not 0, where the old widths are keyed, so a key at this frame can only come from a later write.
constexpr int32_t kFrame = 5;
// Every point's width before the dialog: 3 pixels.
constexpr float kOldWidth = 3.0f / kHeight;

// Two squares of four points each; points 0, 2, 3, 5 and 6 are selected.
class RandomLineWidth : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The remembered widths are static and survive a dialog, so each test starts from the
        // built-in 2 and 8 whatever ran before.
        RandomThickness::RememberedValues() = RandomThickness::Remembered();
        fDoc.SetShape(640, kHeight);
        fDoc.SetEndFrame(100);
        fLayer = new MeshLayer;
        // The squares fill indices 0 to 3 and 4 to 7, which gives the eight points the tests count
        // on.
        test::Square(fLayer->Mesh(), -0.5f, -0.5f, 0.4f);
        test::Square(fLayer->Mesh(), 0.1f, 0.1f, 0.4f);
        fDoc.AddLayer(fLayer);
        for (int32_t i = 0; i < Mesh().GetNumPoints(); ++i) {
            K_Point* point = Mesh().GetPoint(i);
            point->fWidth.SetValue(0, kOldWidth);
            point->fSelected = i == 0 || i == 2 || i == 3 || i == 5 || i == 6;
        }
        fDoc.SetSelLayer(fLayer);
        fDoc.SetCurFrame(kFrame);
        // Cleared last, so that a set flag is the dialog's doing and not the setup's.
        fDoc.fDirty = false;
    }
    void TearDown() override
    {
        // Reset again for tests outside this fixture that open the dialog.
        RandomThickness::RememberedValues() = RandomThickness::Remembered();
        DialogTest::TearDown();
    }

    K_Mesh& Mesh() { return fLayer->Mesh(); }

    // The widths in pixels at the frame, point by point.
    std::vector<float> Widths()
    {
        std::vector<float> widths;
        for (int32_t i = 0; i < Mesh().GetNumPoints(); ++i)
            widths.push_back(Mesh().GetPoint(i)->fWidth.GetValue(kFrame) * kHeight);
        return widths;
    }

    // The widths the seed gives: one number per selected point, in index order.
    std::vector<float> Expected(int32_t seed, float minimum, float maximum)
    {
        // A fresh generator for every call, so the same seed always starts the same sequence.
        QV_CRandom random(static_cast<uint32_t>(seed));
        std::vector<float> widths;
        for (int32_t i = 0; i < Mesh().GetNumPoints(); ++i) {
            // An unselected point must not draw a number, or all later points would get their
            // neighbour's. With the usual selection, points 0, 2, 3, 5 and 6 take the first five
            // numbers.
            if (!Mesh().GetPoint(i)->fSelected) {
                widths.push_back(kOldWidth * kHeight);
                continue;
            }
            const double g = random.Next();
            // The number is scaled to -1 to 1, then stretched over half the span around the
            // middle. For 2 to 8, a g of 0 gives -3 + 5 = 2, and 20000 gives 0.66 + 5 = 5.66,
            // rounded to 6.
            float w = std::round(
                static_cast<float>((g / 32767.0 * 2.0 - 1.0) * (maximum - minimum) / 2.0 + (minimum + maximum) / 2.0));
            // Rounding can step over a fractional bound: with a minimum of 2.4, a width of 2.4
            // rounds to 2 and is lifted back.
            w = std::max(minimum, std::min(maximum, w));
            widths.push_back(w);
        }
        return widths;
    }

    // Sets the text only. The caller then validates, stores or sends the apply message, depending
    // on what it tests.
    static void SetFields(RandomThickness& dialog, const char* minimum, const char* maximum)
    {
        dialog.MinimumField()->SetValue(minimum);
        dialog.MaximumField()->SetValue(maximum);
    }

    static void ExpectWidths(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
    {
        // Ends the helper on a mismatch, which keeps the loop from reading past the shorter
        // vector.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-3f) << what << ", point " << i;
    }

    KavoDoc fDoc;
    // Widths() still reads through this pointer after an undo, so the tests count on undo
    // restoring into the same layer object.
    MeshLayer* fLayer = nullptr;
};

} // namespace

// Two stages: the constructor records the undo state and marks the document changed, and only
// loading the widgets applies the first preview. The recorded state therefore still holds the old
// widths.
TEST_F(RandomLineWidth, OpeningTakesTheUndoStateAndShowingAppliesTheRememberedWidths)
{
    RandomThickness dialog(&fDoc, nullptr);
    EXPECT_TRUE(fDoc.IsUndoable()) << "the state is taken on construction";
    EXPECT_TRUE(fDoc.fDirty);
    ExpectWidths(Widths(), std::vector<float>(8, 3.0f), "nothing applied yet");

    dialog.UpdateWidgets(false);
    EXPECT_FLOAT_EQ(dialog.MinimumField()->FloatValue(), 2.0f);
    EXPECT_FLOAT_EQ(dialog.MaximumField()->FloatValue(), 8.0f);
    EXPECT_EQ(dialog.FocusView(), dialog.MinimumField());
    const std::vector<float> widths = Widths();
    // The test does not choose the seed. It asks the dialog for it and repeats the calculation.
    ExpectWidths(widths, Expected(dialog.Seed(), 2.0f, 8.0f), "the first preview");
    for (int32_t i : { 0, 2, 3, 5, 6 }) {
        EXPECT_EQ(widths[i], std::round(widths[i])) << "whole pixels, point " << i;
        EXPECT_GE(widths[i], 2.0f);
        EXPECT_LE(widths[i], 8.0f);
        EXPECT_TRUE(Mesh().GetPoint(i)->fWidth.HasKey(kFrame)) << "keyed at the channel's frame, point " << i;
    }
    // Checks for keys and not values, since writing the old 3 pixels again would not show in the
    // width.
    for (int32_t i : { 1, 4, 7 })
        EXPECT_FALSE(Mesh().GetPoint(i)->fWidth.HasKey(kFrame)) << "unselected point " << i;
}

// Every application restarts from the dialog's seed, so editing a bound rescales the widths and
// does not reshuffle them.
TEST_F(RandomLineWidth, EveryApplicationDrawsTheSameNumbersForTheSamePoints)
{
    RandomThickness dialog(&fDoc, nullptr);
    dialog.UpdateWidgets(false);
    const std::vector<float> first = Widths();
    // Whatever else draws from the generator meanwhile.
    for (int32_t i = 0; i < 17; ++i)
        QV_Rand();
    SetFields(dialog, "2", "8");
    dialog.UpdateWidgets(true);
    ExpectWidths(Widths(), first, "the same widths again");

    SetFields(dialog, "10", "40");
    dialog.UpdateWidgets(true);
    // A number of 20000, which gives 6 between 2 and 8, gives 0.2207 * 15 + 25 = 28.3 and so 28
    // between 10 and 40.
    ExpectWidths(Widths(), Expected(dialog.Seed(), 10.0f, 40.0f), "other bounds, the same numbers");

    // Another selection draws the numbers for other points.
    Mesh().GetPoint(0)->fSelected = false;
    // Point 1 now takes the first number, which point 0 had before. The other selected points keep
    // theirs.
    Mesh().GetPoint(1)->fSelected = true;
    Mesh().GetPoint(1)->fWidth.SetValue(kFrame, kOldWidth);
    // Point 0 still carries its width from the last application and the dialog no longer touches
    // it, so it is set back to the 3 pixels Expected() gives unselected points.
    Mesh().GetPoint(0)->fWidth.SetValue(kFrame, kOldWidth);
    dialog.UpdateWidgets(true);
    ExpectWidths(Widths(), Expected(dialog.Seed(), 10.0f, 40.0f), "after the selection changed");
}

TEST_F(RandomLineWidth, EqualWidthsOrANonVectorLayerChangeNothing)
{
    {
        RandomThickness dialog(&fDoc, nullptr);
        dialog.UpdateWidgets(false);
        // These are the widths of the first preview, between 2 and 8, and not the original 3.
        const std::vector<float> before = Widths();
        SetFields(dialog, "5", "5");
        dialog.UpdateWidgets(true);
        ExpectWidths(Widths(), before, "equal minimum and maximum");
        EXPECT_FLOAT_EQ(RandomThickness::RememberedValues().minimum, 2.0f) << "nor are they remembered";
        EXPECT_FLOAT_EQ(RandomThickness::RememberedValues().maximum, 8.0f);
    }
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    fDoc.SetSelLayer(group);
    // Taken before the dialog is built and covering the whole document. The mesh points are still
    // flagged as selected, so a dialog that ignored the current layer would be caught changing
    // them.
    const std::string before = SavedText(fDoc);
    RandomThickness dialog(&fDoc, nullptr);
    dialog.UpdateWidgets(false);
    EXPECT_EQ(SavedText(fDoc), before) << "a group has no points to widen";
}

// The minimum is limited first, to at most 255, and the maximum then to between that minimum and
// 256. So 300 and 8 become 255 and 255, and 6 and 3 become 6 and 6. Equal widths pass validation
// even though applying them does nothing.
TEST_F(RandomLineWidth, AFieldOutsideItsBoundsTakesTheBoundAndIsRefused)
{
    struct Case {
        const char* minimum;
        const char* maximum;
        bool valid;
        float shownMinimum;
        float shownMaximum;
    } cases[] = {
        { "2", "8", true, 2.0f, 8.0f },
        { "300", "8", false, 255.0f, 255.0f },
        { "6", "3", false, 6.0f, 6.0f },
        { "2", "300", false, 2.0f, 256.0f },
        { "255", "256", true, 255.0f, 256.0f },
        { "0", "0", true, 0.0f, 0.0f },
    };
    // One dialog serves all rows, as each row overwrites both fields.
    RandomThickness dialog(&fDoc, nullptr);
    dialog.UpdateWidgets(false);
    for (const Case& c : cases) {
        SetFields(dialog, c.minimum, c.maximum);
        EXPECT_EQ(dialog.OnValidate(), c.valid) << c.minimum << " " << c.maximum;
        EXPECT_FLOAT_EQ(dialog.MinimumField()->FloatValue(), c.shownMinimum) << c.minimum << " " << c.maximum;
        EXPECT_FLOAT_EQ(dialog.MaximumField()->FloatValue(), c.shownMaximum) << c.minimum << " " << c.maximum;
    }
}

TEST_F(RandomLineWidth, AShownDialogAppliesLiveAndTheNextOneShowsTheLastWidths)
{
    std::vector<float> shownWidths;
    std::vector<float> afterEdit;
    int32_t redraws = 0;
    int32_t seed = -1;
    auto* dialog = new Hooked<RandomThickness>(
        [&](Hooked<RandomThickness>& shown) {
            QV_Wnd* window = shown.Window();
            shownWidths = Widths();
            seed = shown.Seed();
            // Queued ahead of the click on the default button, so the edit happens while the
            // dialog is still open.
            PostCall(window, [&] {
                // What a keystroke in a live field does.
                EXPECT_EQ(shown.MaximumField()->fMessage, RandomThickness::kApplyMessage);
                EXPECT_TRUE(shown.MaximumField()->fConstantMessages);
                EXPECT_EQ(shown.MinimumField()->fMessage, RandomThickness::kApplyMessage);
                EXPECT_TRUE(shown.MinimumField()->fConstantMessages);
                SetFields(shown, "4", "12");
                // Setting the fields alone is not counted on to apply anything; this message is
                // what a live field sends.
                shown.SendWhat(RandomThickness::kApplyMessage);
                afterEdit = Widths();
            });
            InjectClick(window, shown.fDefaultButton);
            PostSafetyEnd(window);
        },
        &fDoc, fWindow);
    // Hooked up before DoModal(), so redraws sent while the dialog opens are counted along with
    // the one for the edit.
    dialog->fOnSend = [&](int32_t what) { redraws += what == 1001; };
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    ExpectWidths(shownWidths, Expected(seed, 2.0f, 8.0f), "applied before the dialog showed");
    ExpectWidths(afterEdit, Expected(seed, 4.0f, 12.0f), "the edit");
    // Closing with OK must not bring in other numbers or a rescaled result.
    ExpectWidths(Widths(), afterEdit, "OK keeps them");
    EXPECT_GE(redraws, 2);
    EXPECT_TRUE(fDoc.fDirty);

    // A separate dialog object, so 4 and 12 can only reach it through the remembered values.
    RandomThickness next(&fDoc, nullptr);
    next.UpdateWidgets(false);
    EXPECT_FLOAT_EQ(next.MinimumField()->FloatValue(), 4.0f);
    EXPECT_FLOAT_EQ(next.MaximumField()->FloatValue(), 12.0f);
}

// One undo state from the constructor covers the first preview and every later edit, so a single
// Cancel takes back both the 2 to 8 and the 20 to 30 widths.
TEST_F(RandomLineWidth, CancelBringsBackTheOldWidthsAndLeavesASavedDocumentUnchanged)
{
    const std::string before = SavedText(fDoc);
    bool applied = false;
    auto* dialog = new Hooked<RandomThickness>(
        [&](Hooked<RandomThickness>& shown) {
            applied = Widths() != std::vector<float>(8, 3.0f);
            SetFields(shown, "20", "30");
            shown.SendWhat(RandomThickness::kApplyMessage);
            InjectClick(shown.Window(), shown.fCancelButton);
            PostSafetyEnd(shown.Window());
        },
        &fDoc, fWindow);
    // Drops what was sent before the dialog ran, so the last entry checked below belongs to this
    // run.
    fApp.fWhats.clear();
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(applied);
    EXPECT_EQ(SavedText(fDoc), before);
    EXPECT_FALSE(fDoc.fDirty) << "closing asks to save nothing";
    // back() on an empty list is undefined, hence the ASSERT.
    ASSERT_FALSE(fApp.fWhats.empty());
    EXPECT_EQ(fApp.fWhats.back(), 1001) << "the views are redrawn with the old widths";
}

TEST_F(RandomLineWidth, WithoutACurrentLayerTheHistoryIsKeptAndCancelUndoesNothingElse)
{
    // An earlier edit the user may still undo.
    fDoc.PrepUndo(fLayer);
    Mesh().GetPoint(1)->fWidth.SetValue(kFrame, 9.0f / kHeight);
    // Cleared after the earlier edit and before the dialog is built, because the constructor is
    // where the undo state would be taken. With no layer it takes none, and a Cancel that undid
    // regardless would consume the user's own edit.
    fDoc.fSelLayer = nullptr;
    fDoc.fDirty = false;
    auto* dialog = new Hooked<RandomThickness>(
        [&](Hooked<RandomThickness>& shown) {
            InjectClick(shown.Window(), shown.fCancelButton);
            PostSafetyEnd(shown.Window());
        },
        &fDoc, fWindow);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(fDoc.IsUndoable()) << "the earlier state is still there";
    EXPECT_NEAR(Widths()[1], 9.0f, 1e-3f) << "and not undone";
    EXPECT_FALSE(fDoc.fDirty);
    // Going from 9 back to 3 pixels shows that the state kept is the one from before the earlier
    // edit.
    fDoc.Undo();
    EXPECT_NEAR(Widths()[1], 3.0f, 1e-3f);
}
