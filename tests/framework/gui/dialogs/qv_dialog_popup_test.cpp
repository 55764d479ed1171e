// Dialogs shown as popups on a window: placement inside the client area, Return, Escape,
// MSG_CANCEL and presses outside, and the popup's own background.
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/dialogs/qv_popupdialog.h"

using namespace dialogtest;

namespace {

// Shows a test dialog as a popup on the fixture's window and checks what closes it and what
// happens to its values. A test builds the dialog with Make and opens it with Show, or with
// ShowAsPopup where the opening itself matters. It then sends keys, messages or mouse presses and
// compares the journal, the sleeps and the messages that reached the application. The dialog stays
// the test's property after the popup closes, so its state can still be read.
class PopupDialogs : public DialogTest {
protected:
    // A popup dialog that the test owns, as a popup-dialog button would.
    TestDialog* Make(TestDialog::Options options = {})
    {
        // Assigning here deletes the dialog of an earlier Make, so pointers to that one are no
        // longer valid.
        fDialog = std::make_unique<TestDialog>(&fJournal, nullptr, std::move(options));
        return fDialog.get();
    }
    void Show(bool sticky, int32_t x = 20, int32_t y = 20)
    {
        fDialog->ShowAsPopup(fWindow, x, y, sticky);
        // Drops the "prepare" and "update false" of the opening, so the journal holds just what
        // the test causes afterwards.
        fJournal.calls.clear();
    }
    // A closed popup has no window. The second condition also makes sure that it lies above the
    // window's other layers.
    bool IsOpen() const { return fDialog->Window() == fWindow && fWindow->TopLayer() == fDialog.get(); }
    void PressKey(int32_t platformKey) { fWindow->WindowProcedure(Key(Platform::NATIVE_KEY_DOWN, platformKey)); }

    // Declared before the dialog, so it is destroyed after it: the dialog still writes to the
    // journal when it is deleted.
    Journal fJournal;
    std::unique_ptr<TestDialog> fDialog;
};

} // namespace

TEST_F(PopupDialogs, ShowAsPopupPutsTheUpdatedDialogOnTopAtThePointAndASecondShowDoesNothing)
{
    TestDialog::Options options;
    // For a popup the show callback runs before the dialog is put on the window, whereas in
    // DoModal the window is already there.
    options.onShow = [](TestDialog& dialog) { dialog.Note(dialog.Window() ? "on a window" : "off the window"); };
    TestDialog* dialog = Make(std::move(options));
    dialog->ShowAsPopup(fWindow, 12, 9, true);
    EXPECT_EQ(fJournal.calls, (std::vector<std::string> { "prepare", "update false", "off the window" }));
    ASSERT_TRUE(IsOpen());
    // The fixture's bottom layer and the popup.
    EXPECT_EQ(fWindow->CountLayers(), 2);
    EXPECT_EQ(dialog->Frame().left, 12);
    EXPECT_EQ(dialog->Frame().top, 9);
    EXPECT_GT(dialog->Width(), 60) << "fitted to its views";
    EXPECT_TRUE(dialog->IsPopup());
    EXPECT_TRUE(dialog->fSticky);
    EXPECT_FALSE(dialog->BlocksClose());
    EXPECT_TRUE(fWindow->CanClose()) << "an open popup does not keep the window from closing";

    fJournal.calls.clear();
    // Asks for another place and for non-sticky on an open popup. None of it takes effect, and the
    // widgets are not updated again.
    dialog->ShowAsPopup(fWindow, 40, 40, false);
    EXPECT_TRUE(fJournal.calls.empty());
    EXPECT_EQ(dialog->Frame().left, 12);
    EXPECT_TRUE(dialog->fSticky);
    EXPECT_EQ(fWindow->CountLayers(), 2);
}

TEST_F(PopupDialogs, APopupPassingTheRightOrBottomEdgeMovesInsideButNotOnePassingTheLeftOrTop)
{
    TestDialog* dialog = Make();
    // Shown once so that the dialog is fitted to its views and has its final size, then taken off
    // again for the cases below.
    Show(false);
    const int32_t w = dialog->Width(), h = dialog->Height();
    fWindow->RemoveLayer(dialog);
    // The client area is 200 by 150. The popup has to be smaller, or moving it inside would not be
    // possible.
    ASSERT_LT(w, 200);
    ASSERT_LT(h, 150);
    struct Case {
        QV_Point asked, placed;
    };
    // Suppose the popup is 80 wide. Asked for x = 160, it would end 40 past the edge and is moved
    // to 120. Asked for exactly 120, it fits and stays. Negative positions are kept, and each axis
    // is treated on its own, as the last case shows.
    const Case cases[] = {
        { QV_Point(200 - w / 2, 10), QV_Point(200 - w, 10) },
        { QV_Point(10, 150 - h / 2), QV_Point(10, 150 - h) },
        { QV_Point(190, 140), QV_Point(200 - w, 150 - h) },
        { QV_Point(200 - w, 150 - h), QV_Point(200 - w, 150 - h) },
        { QV_Point(-7, -4), QV_Point(-7, -4) },
        { QV_Point(-7, 150 - h / 2), QV_Point(-7, 150 - h) },
    };
    for (const Case& c : cases) {
        dialog->ShowAsPopup(fWindow, c.asked.x, c.asked.y, false);
        EXPECT_EQ(QV_Point(dialog->Frame().left, dialog->Frame().top), c.placed)
            << "asked " << c.asked.x << "," << c.asked.y;
        // Needed between cases, because showing a popup that is still open does nothing.
        fWindow->RemoveLayer(dialog);
    }
}

TEST_F(PopupDialogs, ReturnValidatesTakesTheValuesAndClosesUnlessSticky)
{
    struct Case {
        bool sticky;
        bool defaultButton;
        const char* typed;
        std::vector<std::string> calls;
        bool open;
        std::vector<int32_t> sleeps;
    };
    // There is no "close" entry: a popup that takes its values does not call OnClose.
    const std::vector<std::string> taken { "validate true 7.5", "update true" };
    // With a default button there are two waits of 200, even if the popup then stays open because
    // it is sticky or the number was refused. Without one, Return still validates, takes the
    // values and closes, but without a wait. The typed 12 is corrected to 10 and keeps the popup
    // open.
    const Case cases[] = {
        { false, true, "7.5", taken, false, { 200, 200 } },
        { true, true, "7.5", taken, true, { 200, 200 } },
        { false, false, "7.5", taken, false, {} },
        { false, true, "12", { "validate false 10" }, true, { 200, 200 } },
    };
    for (const Case& c : cases) {
        TestDialog::Options options;
        options.defaultButton = c.defaultButton;
        TestDialog* dialog = Make(std::move(options));
        Show(c.sticky);
        dialog->fField->SetValue(c.typed);
        Sleeps().clear();
        fApp.fWhats.clear();
        PressKey(Platform::PLATFORM_KEY_RETURN);
        EXPECT_EQ(fJournal.calls, c.calls) << c.sticky << c.defaultButton << c.typed;
        EXPECT_EQ(IsOpen(), c.open) << c.sticky << c.defaultButton << c.typed;
        EXPECT_EQ(Sleeps(), c.sleeps) << "the press, then once more before closing";
        // The OK button's message travels on to the window like any other.
        EXPECT_EQ(fApp.fWhats, c.defaultButton ? std::vector<int32_t> { MSG_OK } : std::vector<int32_t> {});
        fDialog.reset();
    }
}

// Closing has to send the popup button's message 321 a single time, whether Escape closes the
// popup directly or the Cancel button's message does so first.
TEST_F(PopupDialogs, EscapeClosesWithoutTakingValuesAndTellsThePopupButtonOnce)
{
    struct Case {
        bool sticky;
        bool cancelButton;
        std::vector<int32_t> reachedTheApplication;
        std::vector<int32_t> sleeps;
    };
    const Case cases[] = {
        // A non-sticky popup does not handle its Cancel button's message: it travels on.
        { false, true, { MSG_CANCEL }, { 200, 200 } },
        // A sticky one closes on it, and the Escape that pressed it closes nothing twice.
        { true, true, {}, { 200, 200 } },
        { true, false, {}, {} },
        { false, false, {}, {} },
    };
    for (const Case& c : cases) {
        TestDialog::Options options;
        options.cancelButton = c.cancelButton;
        QV_PopupDialog* button = new QV_PopupDialog("Options", c.sticky, 321);
        clicktest::MessageKeeper sent;
        button->fTarget = &sent;
        fBottom->AddView(button);
        // Not built with Make: SetDialog gives the dialog to the button, and fDialog would be a
        // second owner.
        TestDialog* dialog = new TestDialog(&fJournal, nullptr, std::move(options));
        button->SetDialog(dialog);
        dialog->ShowAsPopup(fWindow, 20, 20, c.sticky);
        fJournal.calls.clear();
        // Out of range on purpose. The text still reads "12" afterwards, so Escape did not run the
        // validation that would have changed it to 10.
        dialog->fField->SetValue("12");
        Sleeps().clear();
        fApp.fWhats.clear();
        PressKey(Platform::PLATFORM_KEY_ESCAPE);
        EXPECT_EQ(dialog->Window(), nullptr) << c.sticky << c.cancelButton;
        EXPECT_TRUE(fJournal.calls.empty()) << "no validation, no values, no OnClose";
        EXPECT_STREQ(dialog->fField->Value(), "12");
        // Two entries would mean that the Cancel message and the Escape behind it had both closed
        // the popup.
        EXPECT_EQ(sent.fWhats, (std::vector<int32_t> { 321 })) << c.sticky << c.cancelButton;
        EXPECT_EQ(fApp.fWhats, c.reachedTheApplication) << c.sticky << c.cancelButton;
        EXPECT_EQ(Sleeps(), c.sleeps);
        // Taken out of the bottom layer before it is deleted, so that layer does not keep a
        // pointer to it.
        fBottom->RemoveView(button);
        delete button;
    }
}

TEST_F(PopupDialogs, CancelClosesOnlyAStickyPopupAndOtherwiseTravelsToTheWindow)
{
    for (bool sticky : { false, true }) {
        TestDialog* dialog = Make();
        Show(sticky);
        fApp.fWhats.clear();
        dialog->SendWhat(MSG_CANCEL);
        EXPECT_EQ(IsOpen(), !sticky);
        EXPECT_EQ(fApp.fWhats, sticky ? std::vector<int32_t> {} : std::vector<int32_t> { MSG_CANCEL });
        EXPECT_TRUE(fJournal.calls.empty());
        fDialog.reset();
    }
    // Off any window the message goes nowhere.
    TestDialog* dialog = Make();
    fApp.fWhats.clear();
    dialog->SendWhat(777);
    EXPECT_TRUE(fApp.fWhats.empty());
}

TEST_F(PopupDialogs, APressOutsideValidatesAndWhenValidTakesTheValuesAndClosesUnlessSticky)
{
    viewtest::Log beneath;
    // Lies in the bottom layer, away from the popup at 20,20, and covers the point 160,120 that is
    // pressed below.
    auto probe = std::make_unique<viewtest::ProbeView>(&beneath, "beneath", QV_Rect(150, 110, 190, 140));
    fBottom->AddView(probe.get());
    struct Case {
        bool sticky;
        const char* typed;
        std::vector<std::string> calls;
        bool open;
    };
    // Sticky decides only whether a valid press closes; the values are taken in both cases. The
    // typed -2 is refused, becomes 0 and leaves the popup open.
    const Case cases[] = {
        { false, "7.5", { "validate true 7.5", "update true" }, false },
        { true, "7.5", { "validate true 7.5", "update true" }, true },
        { false, "-2", { "validate false 0" }, true },
    };
    for (const Case& c : cases) {
        TestDialog* dialog = Make();
        Show(c.sticky);
        dialog->fField->SetValue(c.typed);
        beneath.clear();
        Press(160, 120);
        Release(160, 120);
        windowtest::Advance(1.0f);
        EXPECT_EQ(fJournal.calls, c.calls) << c.sticky << c.typed;
        EXPECT_EQ(IsOpen(), c.open) << c.sticky << c.typed;
        // Holds for the refused press too: the popup does not swallow a press outside, even when
        // it stays open.
        EXPECT_EQ(viewtest::Lines(beneath, "beneath down").size(), 1u) << "the press goes on to what lies under it";
        fDialog.reset();
    }
    // The test owns the probe, so it is taken off the bottom layer before its pointer goes out of
    // scope.
    fBottom->RemoveView(probe.get());
}

TEST_F(PopupDialogs, APopupDrawsABevelledBoxBetweenTheButtonGradientsFramedInTheOutline)
{
    TestDialog* dialog = Make();
    Show(false);
    QV_PixelBuffer pixels;
    dialog->BackImage().GetPixelBuffer(pixels);
    const int32_t w = dialog->Width(), h = dialog->Height();
    const rgb_color outline = InterfaceColor(IC_WIDGET_OUTLINE);
    // Two opposite corners and a point each on the left and top edge. The last pixels are at w - 1
    // and h - 1.
    for (const QV_Point& edge : { QV_Point(0, 0), QV_Point(w - 1, h - 1), QV_Point(0, h / 2), QV_Point(w / 2, 0) })
        EXPECT_TRUE(clicktest::SameColor(GetImagePixel(pixels, edge.x, edge.y), outline)) << edge.x << "," << edge.y;
    // Inside the frame, in the margin left of the views: yellow at the top, cyan at the bottom.
    const rgb_color top = GetImagePixel(pixels, 2, 1);
    // One row above the outline, which occupies row h - 1.
    const rgb_color bottom = GetImagePixel(pixels, 2, h - 2);
    // Limits instead of exact colours, because these rows may already be a step into the gradient.
    // Much red with little blue fits yellow, and the reverse fits cyan.
    EXPECT_GT(top.r, 200) << clicktest::Describe(top);
    EXPECT_LT(top.b, 60) << clicktest::Describe(top);
    EXPECT_LT(bottom.r, 60) << clicktest::Describe(bottom);
    EXPECT_GT(bottom.b, 200) << clicktest::Describe(bottom);
}
