// Dialogs in windows of their own: the order of the protocol in DoModal, OK and Cancel by
// click and by key, the refused OK, the remembered place, the modeless window's close box,
// and where unhandled messages go.
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include "framework/gui/dialogs/qv_dialogwnd.h"
#include "framework/gui/dialogs/qv_modelessdialogwnd.h"
#include "framework/gui/screenquery.h"
#include "platform/windows/platform_window.h"

using namespace dialogtest;

namespace {

// What the test saw of the dialog's window while the dialog was being shown.
struct WindowSeen {
    // The starting values are the opposite of what the test expects, so the checks fail if the
    // show callback never runs.
    int32_t kind = -1;
    bool resizable = true;
    QV_Wnd* owner = nullptr;
    bool dialogIsTheOnlyLayer = false;
    QV_Rect client;
    QV_Rect dialogFrame;
    QV_Point position;
};

} // namespace

using ModalDialogs = DialogTest;

// The dialog's window exists only while DoModal runs, so the test looks at it from the show
// callback and compares the findings afterwards.
TEST_F(ModalDialogs, DoModalFitsACentredKindTwoWindowToTheDialogAndEndsWithTheDialogGone)
{
    Journal journal;
    WindowSeen seen;
    QV_Wnd* owner = fWindow;
    TestDialog::Options options;
    // Runs inside DoModal, when the dialog already has its window. The input queued here is
    // handled in order once the callback has returned.
    options.onShow = [&](TestDialog& dialog) {
        QV_Wnd* window = dialog.Window();
        ASSERT_NE(window, nullptr);
        // These are copies, because window and dialog are both gone by the time DoModal returns.
        seen.kind = window->Kind();
        seen.resizable = window->IsResizable();
        seen.owner = window->Owner();
        // Layers are counted from 1, so LayerAt(1) is the single layer here.
        seen.dialogIsTheOnlyLayer = window->CountLayers() == 1 && window->LayerAt(1) == &dialog;
        seen.client = window->ClientRect();
        seen.dialogFrame = dialog.Frame();
        seen.position = ClientPosition(window);
        // A close request finds no close box; only Cancel ends the dialog.
        InjectClose(window);
        // Queued between the close request and the Cancel click, so its note can appear in the
        // journal only if the close request left the dialog alive.
        PostCall(window, [&dialog] { dialog.Note("still open"); });
        InjectClick(window, dialog.fCancel);
        // Queued last, so that it cannot get ahead of the input under test.
        PostSafetyEnd(window);
    };
    // DoModal disposes of the dialog, so the test has no delete of its own and must not touch the
    // dialog afterwards. The journal lives outside the dialog and can still be read.
    const int32_t result = (new TestDialog(&journal, owner, std::move(options)))->DoModal();
    EXPECT_EQ(result, MSG_CANCEL);
    EXPECT_TRUE(journal.deleted);
    EXPECT_EQ(journal.calls, (std::vector<std::string> { "prepare", "update false", "still open", "close -1007",
                                                         "deleted" }))
        << "Cancel takes no values and asks nothing";
    EXPECT_EQ(seen.kind, 2);
    EXPECT_FALSE(seen.resizable);
    EXPECT_EQ(seen.owner, owner);
    EXPECT_TRUE(seen.dialogIsTheOnlyLayer);
    EXPECT_EQ(seen.dialogFrame.left, 0);
    EXPECT_EQ(seen.dialogFrame.top, 0);
    EXPECT_GT(seen.dialogFrame.right, 60) << "fitted to its column, not left at 32 x 32";
    // Rectangles include their right and bottom edge, so a client area as large as the dialog has
    // the same right and bottom values, not values one higher.
    EXPECT_EQ(seen.client, QV_Rect(0, 0, seen.dialogFrame.right, seen.dialogFrame.bottom));
    const QV_Rect usable = GetScreenRect();
    // The 1 turns an inclusive edge into a size. On a usable area from 0 to 1919, a window 300
    // wide belongs at (1920 - 300) / 2 = 810. Integer division drops half a pixel when the
    // remainder is odd.
    const int32_t width = seen.client.right + 1, height = seen.client.bottom + 1;
    EXPECT_EQ(seen.position, QV_Point(usable.left + (usable.right - usable.left + 1 - width) / 2,
                                      usable.top + (usable.bottom - usable.top + 1 - height) / 2));
    EXPECT_TRUE(Platform::NativeWindowEnabled(owner->NativeHandle())) << "the owner is enabled again";
    // The fixture's own window is the one left, so the dialog's window was destroyed and not just
    // hidden.
    EXPECT_EQ(QV_Wnd::CountWindows(), 1);
}

// Click and key have to lead to the same journal. The keys differ only by the 200 ms for which
// they hold the button down visibly.
TEST_F(ModalDialogs, OkAndCancelByClickAndByKeyEndTheDialogWithTheirProtocol)
{
    enum Input { CLICK_OK, CLICK_CANCEL, RETURN_KEY, ESCAPE_KEY };
    struct Case {
        Input input;
        int32_t result;
        std::vector<std::string> calls;
        std::vector<int32_t> sleeps;
        float value;
    };
    // Validation comes before the values are taken, and both come before closing, so a refused
    // number cannot reach the caller's value.
    const std::vector<std::string> ok { "prepare", "update false", "validate true 7.5", "update true", "close -1006",
                                        "deleted" };
    const std::vector<std::string> cancel { "prepare", "update false", "close -1007", "deleted" };
    // The value starts at 2 and the field is set to 7.5 in each case. OK carries 7.5 into the
    // journal, while Cancel leaves the 2 in place.
    const Case cases[] = {
        { CLICK_OK, MSG_OK, ok, {}, 7.5f },
        { CLICK_CANCEL, MSG_CANCEL, cancel, {}, 2.0f },
        { RETURN_KEY, MSG_OK, ok, { 200 }, 7.5f },
        { ESCAPE_KEY, MSG_CANCEL, cancel, { 200 }, 2.0f },
    };
    for (const Case& c : cases) {
        // The list of sleeps belongs to the fixture and would otherwise still hold the 200 of the
        // case before.
        Sleeps().clear();
        Journal journal;
        // Differs from the typed number, so a Cancel that took the values would show.
        journal.value = 2.0f;
        TestDialog::Options options;
        options.onShow = [&](TestDialog& dialog) {
            QV_Wnd* window = dialog.Window();
            // The user types a new number over the shown one.
            dialog.fField->SetValue("7.5");
            switch (c.input) {
            case CLICK_OK: InjectClick(window, dialog.fOk); break;
            case CLICK_CANCEL: InjectClick(window, dialog.fCancel); break;
            case RETURN_KEY: InjectKey(window, Platform::PLATFORM_KEY_RETURN); break;
            case ESCAPE_KEY: InjectKey(window, Platform::PLATFORM_KEY_ESCAPE); break;
            }
            PostSafetyEnd(window);
        };
        EXPECT_EQ((new TestDialog(&journal, fWindow, std::move(options)))->DoModal(), c.result) << c.input;
        EXPECT_EQ(journal.calls, c.calls) << c.input;
        EXPECT_EQ(Sleeps(), c.sleeps) << c.input;
        EXPECT_FLOAT_EQ(journal.value, c.value) << c.input;
        // The closing call queued last may still be waiting when DoModal returns. It is worked off
        // here, before the next dialog opens.
        Drain();
    }
    // Counted over all four cases: a valid OK and a Cancel are both silent.
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(ModalDialogs, ReturnWithoutADefaultButtonLeavesTheDialogOpen)
{
    Journal journal;
    TestDialog::Options options;
    // The OK button is no longer the default one, so Return finds no button to press.
    options.defaultButton = false;
    options.onShow = [&](TestDialog& dialog) {
        QV_Wnd* window = dialog.Window();
        InjectKey(window, Platform::PLATFORM_KEY_RETURN);
        // Runs after the key has been handled. The note shows that the dialog survived it, and the
        // message then ends the dialog, since nothing else in this test would.
        PostCall(window, [&dialog] {
            dialog.Note("still open");
            dialog.SendWhat(MSG_CANCEL);
        });
        PostSafetyEnd(window);
    };
    EXPECT_EQ((new TestDialog(&journal, fWindow, std::move(options)))->DoModal(), MSG_CANCEL);
    EXPECT_EQ(journal.calls,
              (std::vector<std::string> { "prepare", "update false", "still open", "close -1007", "deleted" }));
    EXPECT_TRUE(Sleeps().empty());
}

// The field accepts 0 to 10. The first OK finds 12.5, beeps, writes 10 into the field and keeps
// the dialog open. The second finds 10, which is valid, and closes with it.
TEST_F(ModalDialogs, AnOutOfRangeNumberBeepsShowsTheClampedNumberAndTheSecondOkClosesWithIt)
{
    Journal journal;
    std::string shownAfterRefusal;
    TestDialog::Options options;
    options.onShow = [&](TestDialog& dialog) {
        QV_Wnd* window = dialog.Window();
        dialog.fField->SetValue("12.5");
        InjectClick(window, dialog.fOk);
        // Placed between the two clicks to catch the corrected text while the field still exists.
        // After the second click the dialog is gone.
        PostCall(window, [&] { shownAfterRefusal = dialog.fField->Value(); });
        InjectClick(window, dialog.fOk);
        PostSafetyEnd(window);
    };
    EXPECT_EQ((new TestDialog(&journal, fWindow, std::move(options)))->DoModal(), MSG_OK);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(shownAfterRefusal, "10");
    // "update true" appears once, after the successful validation, so the refused attempt took no
    // value.
    EXPECT_EQ(journal.calls, (std::vector<std::string> { "prepare", "update false", "validate false 10",
                                                         "validate true 10", "update true", "close -1006",
                                                         "deleted" }));
    EXPECT_FLOAT_EQ(journal.value, 10.0f);
}

// The first round moves the window and closes it, which stores the place. The second opens a new
// dialog of the same name and finds the window there.
TEST_F(ModalDialogs, ANamedDialogReopensWhereTheUserLeftItsWindow)
{
    const QV_Rect usable = GetScreenRect();
    ASSERT_GT(usable.right - usable.left, 400) << "the dummy driver reports a screen";
    const QV_Point leftAt(usable.left + 40, usable.top + 30);
    // Overwritten in each round, so after the loop it holds the place of the second show.
    QV_Point shownAt;
    for (int round = 0; round < 2; ++round) {
        Journal journal;
        TestDialog::Options options;
        options.onShow = [&](TestDialog& dialog) {
            QV_Wnd* window = dialog.Window();
            EXPECT_STREQ(window->fLocationKeyName.Buffer(), "CopyFrameDlog");
            // The window pointer is captured by value because it is a local of the show callback,
            // which has returned by the time this runs. The variables captured by reference belong
            // to the test and outlive DoModal.
            PostCall(window, [&, window] {
                shownAt = ClientPosition(window);
                // The user drags the window away before closing it.
                Platform::SetNativeClientPosition(window->NativeHandle(), leftAt.x, leftAt.y);
            });
            InjectClick(window, dialog.fCancel);
            PostSafetyEnd(window);
        };
        TestDialog* dialog = new TestDialog(&journal, fWindow, std::move(options));
        // Set before DoModal, because the window has already taken the name as its location key
        // when the show callback runs.
        dialog->fName.Set("CopyFrameDlog");
        EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
        Drain();
    }
    EXPECT_EQ(shownAt, leftAt) << "the second show restores the place the first one left";
    QV_String stored;
    // The place is stored under the dialog's name with "_location" added, as x and y separated by
    // a space. With a usable area that begins at 0,0 the text is "40 30".
    ASSERT_TRUE(fApp.fUserSettings.GetStringCopy("CopyFrameDlog_location", stored));
    EXPECT_EQ(stored, QV_String((std::to_string(leftAt.x) + " " + std::to_string(leftAt.y)).c_str()));
}

TEST_F(ModalDialogs, ReturnWhileAMultiLineFieldHasTheFocusPressesNothing)
{
    Journal journal;
    TestDialog::Options options;
    options.fieldKind = FIELD_MULTILINE;
    options.focusField = true;
    options.onShow = [&](TestDialog& dialog) {
        QV_Wnd* window = dialog.Window();
        InjectKey(window, Platform::PLATFORM_KEY_RETURN);
        // Return leaves the dialog open in this state, so the test has to end it with a message.
        PostCall(window, [&dialog] { dialog.SendWhat(MSG_CANCEL); });
        PostSafetyEnd(window);
    };
    EXPECT_EQ((new TestDialog(&journal, fWindow, std::move(options)))->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(Sleeps().empty()) << "no button was pressed";
    // No validate entry appears, so Return did not count as OK by any other route than the button
    // either.
    EXPECT_EQ(journal.calls, (std::vector<std::string> { "prepare", "update false", "close -1007", "deleted" }));
}

// Two passes with the same dialog, with and without a field that asks for the focus during
// UpdateWidgets.
TEST_F(ModalDialogs, TheDialogFocusesNothingItselfButAFieldFocusedInUpdateWidgetsIsFocusedWhenShown)
{
    for (bool focusField : { false, true }) {
        Journal journal;
        bool fieldFocused = false, fieldIsFocusView = false, wholeTextSelected = false;
        bool nothingFocused = false;
        TestDialog::Options options;
        options.focusField = focusField;
        options.onShow = [&](TestDialog& dialog) {
            QV_Wnd* window = dialog.Window();
            // The state is read from a queued call, when the dialog is shown and running, and kept
            // in locals because the field does not survive DoModal.
            PostCall(window, [&] {
                QV_TextControl* field = dialog.fField;
                // The view's own flag and the global focus pointer have to agree; the next line
                // compares the dialog's record as well.
                fieldFocused = field->IsFocused() && FocusedView == field;
                fieldIsFocusView = dialog.FocusView() == field;
                // A selection from position 0 to the end of the text covers all of it.
                wholeTextSelected = field->fAnchor == 0 && field->fCaret == field->fText.Length();
                nothingFocused = dialog.FocusView() == nullptr && !dialog.fOk->IsFocused();
                dialog.SendWhat(MSG_CANCEL);
            });
            PostSafetyEnd(window);
        };
        EXPECT_EQ((new TestDialog(&journal, fWindow, std::move(options)))->DoModal(), MSG_CANCEL);
        if (focusField) {
            EXPECT_TRUE(fieldFocused);
            EXPECT_TRUE(fieldIsFocusView);
            EXPECT_TRUE(wholeTextSelected);
        } else {
            EXPECT_TRUE(nothingFocused);
        }
        Drain();
    }
}

// The field sends 777, which neither the dialog nor its window handles. It climbs from the dialog
// to its window, to the owner and on to the application.
TEST_F(ModalDialogs, MessagesTheDialogDoesNotHandleReachItsWindowThenTheOwnerAndTheApplication)
{
    Journal journal;
    TestDialog::Options options;
    options.onShow = [&](TestDialog& dialog) {
        QV_Wnd* window = dialog.Window();
        PostCall(window, [&dialog] {
            dialog.fField->SendWhat(777);
            dialog.SendWhat(MSG_CANCEL);
        });
        PostSafetyEnd(window);
    };
    EXPECT_EQ((new TestDialog(&journal, fWindow, std::move(options)))->DoModal(), MSG_CANCEL);
    // MSG_CANCEL was sent right after 777 but is not in the list: the modal window uses it to end
    // the dialog and does not pass it on.
    EXPECT_EQ(fApp.fWhats, (std::vector<int32_t> { 777 })) << "the owner window passed it to the application";
}

TEST_F(ModalDialogs, AWindowedDialogFillsItsBackgroundWithTheWindowBackground)
{
    Journal journal;
    rgb_color corner {}, insideField {};
    TestDialog::Options options;
    // The dialog's back image is already drawn when the callback runs, so its pixels can be read
    // here without another round of events.
    options.onShow = [&](TestDialog& dialog) {
        QV_PixelBuffer pixels;
        dialog.BackImage().GetPixelBuffer(pixels);
        corner = GetImagePixel(pixels, 0, 0);
        // The back image is addressed in the dialog's coordinates, so a point inside the field has
        // to be converted first.
        const QV_Point field = dialog.fField->LocalToLayer(QV_Point(5, 5));
        insideField = GetImagePixel(pixels, field.x, field.y);
        PostCall(dialog.Window(), [&dialog] { dialog.SendWhat(MSG_CANCEL); });
        PostSafetyEnd(dialog.Window());
    };
    (new TestDialog(&journal, fWindow, std::move(options)))->DoModal();
    EXPECT_TRUE(clicktest::SameColor(corner, InterfaceColor(IC_WINDOW_BACKGROUND))) << clicktest::Describe(corner);
    EXPECT_FALSE(clicktest::SameColor(insideField, InterfaceColor(IC_WINDOW_BACKGROUND)))
        << "the views draw over it";
}

using ModelessDialogs = DialogTest;

// The call comes back while the dialog is open, so the test can go on using the dialog and its
// window directly, without a show callback.
TEST_F(ModelessDialogs, DoModelessReturnsAtOnceInAShownToolWindowThatIgnoresTheName)
{
    Journal journal;
    TestDialog* dialog = new TestDialog(&journal, fWindow, {});
    dialog->fName.Set("CopyFrameDlog");
    // Stores a place under the name beforehand. A modal dialog would open at 40,30, so opening
    // elsewhere shows that the modeless window does not look it up.
    fApp.fUserSettings.Set("CopyFrameDlog_location", "40 30");
    dialog->DoModeless();
    QV_Wnd* window = dialog->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(journal.calls, (std::vector<std::string> { "prepare", "update false" }));
    EXPECT_EQ(window->Kind(), 5);
    EXPECT_FALSE(window->IsResizable());
    EXPECT_EQ(window->Owner(), fWindow);
    EXPECT_TRUE(window->fLocationKeyName.IsEmpty());
    EXPECT_NE(ClientPosition(window), QV_Point(40, 30));
    EXPECT_FALSE(window->IsModalRunning());
    EXPECT_EQ(window->ClientRect(), dialog->Bounds());
    // Destroying the window deletes the dialog with it, so there is no separate delete.
    window->DestroyWindow();
    EXPECT_TRUE(journal.deleted);
}

// The close box acts as OK, not as Cancel. With -3 in a field for 0 to 10, the first request
// writes 0 into the field and leaves the window open; the second finds 0 valid, takes it and
// closes with -1006.
TEST_F(ModelessDialogs, TheCloseBoxClosesOnlyWhenValidAndThenAlwaysAccepts)
{
    Journal journal;
    TestDialog* dialog = new TestDialog(&journal, fWindow, {});
    dialog->DoModeless();
    QV_Wnd* window = dialog->Window();
    dialog->fField->SetValue("-3");
    Platform::NativeEvent close;
    close.kind = Platform::NATIVE_CLOSE;
    window->WindowProcedure(close);
    // Fatal on failure, because the lines below still use the window and the dialog.
    ASSERT_TRUE(QV_Wnd::IsLiveWindow(window)) << "refused: the field was out of range";
    EXPECT_STREQ(dialog->fField->Value(), "0");
    EXPECT_EQ(Beeps(), 0) << "only the modal OK beeps";
    window->WindowProcedure(close);
    // After this close the pointer serves only as a value to look up and must not be dereferenced.
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window));
    EXPECT_TRUE(journal.deleted);
    EXPECT_EQ(journal.calls, (std::vector<std::string> { "prepare", "update false", "validate false 0",
                                                         "validate true 0", "update true", "close -1006",
                                                         "deleted" }));
    EXPECT_FLOAT_EQ(journal.value, 0.0f);
}

// The same messages end a modal dialog. Here they neither validate nor close but travel on like
// other messages.
TEST_F(ModelessDialogs, OkAndCancelGetNoSpecialHandlingInAModelessWindow)
{
    Journal journal;
    TestDialog* dialog = new TestDialog(&journal, fWindow, {});
    dialog->DoModeless();
    QV_Wnd* window = dialog->Window();
    dialog->SendWhat(MSG_OK);
    dialog->SendWhat(MSG_CANCEL);
    EXPECT_TRUE(QV_Wnd::IsLiveWindow(window));
    EXPECT_EQ(journal.calls, (std::vector<std::string> { "prepare", "update false" }));
    EXPECT_EQ(fApp.fWhats, (std::vector<int32_t> { MSG_OK, MSG_CANCEL })) << "through the owner to the application";
    // Neither message closed the window, so the test has to do it.
    window->DestroyWindow();
}
