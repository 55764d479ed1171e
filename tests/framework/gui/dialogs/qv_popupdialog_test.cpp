// QV_PopupDialog: its size, opening its dialog below itself, the open look, the close that
// sends its code again, the quarter second after a close, and ownership of the dialog.
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include "framework/gui/dialogs/qv_popupdialog.h"
#include "framework/gui/widgets/widgetmetrics.h"

using namespace dialogtest;

namespace {

// Sent by a press that opens the dialog and again when the popup closes, so the tests count it to
// tell what happened.
const int32_t kCode = 5150;

// The button and the dialog keep pointers to fSent and fJournal, which is why both are members and
// not locals of Place. The dialog belongs to the button once it is set, so no test deletes it
// directly.
class PopupDialogButtons : public DialogTest {
protected:
    // A button at (30, 40) on the bottom layer holding a fresh dialog.
    QV_PopupDialog* Place(int32_t sticky = 0)
    {
        // Every call makes a new button and dialog and overwrites both pointers, so a test that
        // calls it twice has to remove and delete the first button itself.
        fButton = new QV_PopupDialog("Options", sticky, kCode);
        fButton->MoveTo(30, 40);
        fButton->fTarget = &fSent;
        fBottom->AddView(fButton);
        fBottom->RenderViews();
        fDialog = new TestDialog(&fJournal, nullptr, {});
        fButton->SetDialog(fDialog);
        return fButton;
    }
    // Five pixels inside the corner, at (35, 45) for a button from Place.
    void ClickButton() { Click(fButton->Frame().left + 5, fButton->Frame().top + 5); }
    bool PopupShows() const { return fDialog->Window() == fWindow; }
    // The face runs from the first gradient colour (yellow) to the second (cyan), the other way
    // round while the popup is open.
    bool FaceLooksOpen() const
    {
        // Red alone tells the two colours apart: it is 255 in yellow and 0 in cyan. Closed, the
        // face is yellow at the top, so red is high there; open, it is low at the top and high at
        // the bottom. Both ends are tested, so a flat face does not pass for open.
        const QV_Rect frame = fButton->Frame();
        return Pixel(frame.left + 4, frame.top + 2).r < 128 && Pixel(frame.left + 4, frame.bottom - 2).r > 128;
    }

    Journal fJournal;
    clicktest::MessageKeeper fSent;
    QV_PopupDialog* fButton = nullptr;
    TestDialog* fDialog = nullptr;
};

} // namespace

TEST_F(PopupDialogButtons, TheButtonIsOneWidgetHighAndAsWideAsItsLabelPlusSeven4thsOfThatHeight)
{
    const int32_t h = StandardWidgetHeight();
    for (const char* label : { "", "Options", "A much longer label" }) {
        // The button is never put into a window, so its size must be settled by the constructor.
        QV_PopupDialog button(label, 0, kCode);
        // The division drops the fraction: with h at 22 the extra is 66 / 4 = 16, so an empty
        // label gives a width of 38.
        EXPECT_EQ(button.Size(), QV_Point(h + PlainFont()->TextWidth(label) + h * 3 / 4, h)) << label;
    }
}

TEST_F(PopupDialogButtons, APressSendsTheCodeThenShowsTheDialogAtTheBottomLeftCornerWithTheStickyFlag)
{
    for (int32_t sticky : { 0, 1 }) {
        fSent.fWhats.clear();
        Place(sticky);
        // Starts as true so that the check below fails if no message arrives.
        bool shownWhenTheCodeArrived = true;
        // Looks at the popup from inside the message, the only moment at which the order of the
        // two steps can be seen.
        fSent.fOnMessage = [&](QV_Message&) { shownWhenTheCodeArrived = PopupShows(); };
        ClickButton();
        EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kCode }));
        EXPECT_FALSE(shownWhenTheCodeArrived) << "the owner hears the code before the dialog updates its widgets";
        ASSERT_TRUE(PopupShows());
        EXPECT_EQ(fDialog->Frame().left, 30);
        // The popup covers the button's last row: a button 22 high at y 40 ends at row 61, and the
        // popup starts there.
        EXPECT_EQ(fDialog->Frame().top, 40 + fButton->Height() - 1);
        EXPECT_EQ(fDialog->fSticky, sticky != 0);
        EXPECT_EQ(fDialog->fPopupControl, fButton);
        EXPECT_TRUE(fButton->fOpen);
        EXPECT_TRUE(FaceLooksOpen());
        // The callback refers to a local of this round and must be gone before that local is.
        fSent.fOnMessage = nullptr;
        fBottom->RemoveView(fButton);
        delete fButton;
    }
}

TEST_F(PopupDialogButtons, AClosingPopupClearsTheOpenLookSendsTheCodeAndTheNextQuarterSecondIsIgnored)
{
    Place();
    ClickButton();
    ASSERT_TRUE(PopupShows());
    // A press on the button itself lies outside the popup: it closes the popup, then reaches
    // the button, which has just been told and ignores it.
    Press(fButton->Frame().left + 5, fButton->Frame().top + 5);
    Release(fButton->Frame().left + 5, fButton->Frame().top + 5);
    EXPECT_FALSE(PopupShows());
    EXPECT_FALSE(fButton->fOpen);
    EXPECT_FALSE(FaceLooksOpen());
    // One code for the opening and one for the close; the press that closed the popup adds none of
    // its own.
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kCode, kCode }));
    // One opening and one close make exactly these four calls, so the ignored press did not reach
    // the dialog either.
    EXPECT_EQ(fJournal.calls, (std::vector<std::string> { "prepare", "update false", "validate true 5", "update true" }));

    // The test moves the clock by hand. 0.2 s is inside the quarter second; the 0.1 s added below
    // makes 0.3 s, which is past it.
    windowtest::Advance(0.2f);
    Press(fButton->Frame().left + 5, fButton->Frame().top + 5);
    Release(fButton->Frame().left + 5, fButton->Frame().top + 5);
    EXPECT_FALSE(PopupShows()) << "0.2 s after the close";
    windowtest::Advance(0.1f);
    ClickButton();
    EXPECT_TRUE(PopupShows()) << "0.3 s after the close";
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kCode, kCode, kCode }));
}

TEST_F(PopupDialogButtons, ADisabledButtonOrOneWithoutDialogOpensNothing)
{
    Place();
    fButton->Enable(false);
    ClickButton();
    EXPECT_FALSE(PopupShows());
    EXPECT_TRUE(fSent.fWhats.empty());

    QV_PopupDialog* empty = new QV_PopupDialog("Empty", 0, kCode);
    empty->MoveTo(30, 100);
    empty->fTarget = &fSent;
    fBottom->AddView(empty);
    // The button has a target but no dialog, and then even the code is not sent.
    Click(35, 105);
    EXPECT_FALSE(empty->fOpen);
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(PopupDialogButtons, TheButtonOwnsItsDialogAndDeletesItEvenWhileItShows)
{
    Place();
    // The replacement gets its own journal, so the two deletions can be told apart.
    Journal first;
    TestDialog* replaced = new TestDialog(&first, nullptr, {});
    // This deletes the dialog from Place, so fDialog must not be used from here on.
    fButton->SetDialog(replaced);
    EXPECT_TRUE(fJournal.deleted) << "the dialog it held before";
    EXPECT_EQ(fButton->Dialog(), replaced);
    ClickButton();
    ASSERT_EQ(replaced->Window(), fWindow);
    fBottom->RemoveView(fButton);
    delete fButton;
    EXPECT_TRUE(first.deleted);
    // Only the bottom layer is left.
    EXPECT_EQ(fWindow->CountLayers(), 1) << "the popup left the window with it";
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kCode })) << "no close is reported by a button going away";
}

TEST_F(PopupDialogButtons, APopupStillShowingWhenItsWindowClosesIsFreedWithItsButton)
{
    Place();
    ClickButton();
    ASSERT_TRUE(PopupShows());
    fWindow->DestroyWindow();
    // The journal belongs to the fixture and can still be read, unlike the button and the dialog.
    EXPECT_TRUE(fJournal.deleted);
}

TEST_F(PopupDialogButtons, TheArrowAndLabelShowEnabledDisabledAndOpenStates)
{
    Place();
    const rgb_color outline = InterfaceColor(IC_WIDGET_OUTLINE);
    const rgb_color text = InterfaceColor(IC_TEXT);
    const rgb_color disabled = InterfaceColor(IC_DISABLED_TEXT);
    const QV_Rect frame = fButton->Frame();
    const int32_t h = fButton->Height();
    // The arrow's square at the right end, inside the frames; the label's room left of it.
    const QV_Rect arrow(frame.right - h + 3, frame.top + 3, frame.right - 3, frame.bottom - 3);
    // Ends where the arrow's square begins, so a pixel found in one area is never counted in the
    // other.
    const QV_Rect label(frame.left + 3, frame.top + 3, frame.right - h, frame.bottom - 3);
    auto count = [this](const QV_Rect& area, const rgb_color& color) {
        int32_t found = 0;
        for (int32_t y = area.top; y <= area.bottom; ++y) {
            for (int32_t x = area.left; x <= area.right; ++x)
                found += clicktest::SameColor(Pixel(x, y), color);
        }
        return found;
    };
    // Searches upward from the bottom and returns the first row that holds the colour, or -1 when
    // no row does.
    auto lowestRow = [this](const QV_Rect& area, const rgb_color& color) {
        for (int32_t y = area.bottom; y >= area.top; --y) {
            for (int32_t x = area.left; x <= area.right; ++x) {
                if (clicktest::SameColor(Pixel(x, y), color))
                    return y;
            }
        }
        return -1;
    };
    EXPECT_GT(count(arrow, outline), 0);
    EXPECT_GT(count(label, text), 0);
    EXPECT_TRUE(clicktest::SameColor(Pixel(frame.left, frame.top + h / 2), outline)) << "the outline";
    const int32_t closedBottom = lowestRow(arrow, outline);

    // The flag is set by hand so that the open look is drawn without a popup covering the button.
    fButton->fOpen = true;
    fButton->Redraw(false);
    EXPECT_EQ(lowestRow(arrow, outline), closedBottom + 1) << "the open arrow sits a pixel lower";
    fButton->fOpen = false;

    fButton->Enable(false);
    fButton->Redraw(false);
    // Counted over the whole frame, not just the arrow, so the outer line is included.
    EXPECT_EQ(count(frame, outline), 0) << "no outline and no outlined arrow";
    EXPECT_GT(count(arrow, disabled), 0);
    EXPECT_EQ(count(label, text), 0);
    EXPECT_GT(count(label, disabled), 0);
}
