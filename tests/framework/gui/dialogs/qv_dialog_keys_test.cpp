// Return and Escape in a dialog on its window: the visible press of the default and cancel
// buttons, what keeps them up, and ValidateFloat's bounds.
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

using namespace dialogtest;

namespace {

// A button that notes where its presses and releases arrive and how it looks meanwhile.
class ProbeButton : public QV_Button {
public:
    // The label doubles as the name in the log, so the lines of the two buttons begin with
    // "Cancel" and "OK". The log is borrowed and has to outlive the button.
    ProbeButton(std::vector<std::string>* log, const char* label, int32_t message)
        : QV_Button(label, message, 0, false, FOLLOW_LEFT | FOLLOW_TOP), fLog(log), fName(label)
    {
    }
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override
    {
        Note("down", x, y, button);
        QV_Button::MouseDown(x, y, button, modifiers, event);
    }
    // The note is written before the base class acts, so a message sent from within the base
    // release is logged after the release and not ahead of it.
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override
    {
        Note("up", x, y, button);
        QV_Button::MouseUp(x, y, button, modifiers, event);
    }

private:
    // Writes lines such as "OK down 1,1 b1", with the position just as the handler received it.
    void Note(const char* what, int32_t x, int32_t y, int32_t button)
    {
        fLog->push_back(fName + " " + what + " " + std::to_string(x) + "," + std::to_string(y) + " b" +
                        std::to_string(button));
    }
    std::vector<std::string>* fLog;
    std::string fName;
};

// A row of a focusable probe view, Cancel and OK, nested in a layout view so that the buttons
// lie away from the dialog's corner. It notes the messages that reach it.
class KeyDialog : public QV_Dialog {
public:
    // The log is borrowed and shared with the probe view and both buttons, so that a single list
    // shows the order of events across all of them.
    KeyDialog(std::vector<std::string>* log, bool withButtons) : QV_Dialog("Keys", nullptr), fLog(log)
    {
        QV_LayoutView* row =
            new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, QV_LayoutView::DIRECTION_ROW, 4, 6, 6);
        fProbe = new viewtest::ProbeView(log, "field", QV_Rect(0, 0, 39, 19), true);
        fProbe->SetPreferred(40, 20);
        row->AddChild(fProbe, QV_View::ALIGN_LEFT);
        fCancel = new ProbeButton(log, "Cancel", MSG_CANCEL);
        fOk = new ProbeButton(log, "OK", MSG_OK);
        row->AddChild(fCancel, QV_View::ALIGN_LEFT);
        row->AddChild(fOk, QV_View::ALIGN_LEFT);
        AddView(row);
        // Fitting has to follow AddView, because the dialog takes its size from the views it
        // holds.
        FitToViews();
        // Both buttons are in the row either way. Without this step they are merely not named as
        // default and cancel button, so the keys have nothing to press although the buttons can be
        // seen.
        if (withButtons) {
            fDefaultButton = fOk;
            fCancelButton = fCancel;
        }
    }
    // Logs the message on arrival, before the base class handles it or passes it on to the window.
    void HandleMessage(QV_Message* message) override
    {
        fLog->push_back("message " + std::to_string(message->fWhat));
        QV_Dialog::HandleMessage(message);
    }

    std::vector<std::string>* fLog;
    viewtest::ProbeView* fProbe;
    ProbeButton* fCancel;
    ProbeButton* fOk;
};

class DialogKeys : public DialogTest {
protected:
    // The dialog as the window's own content, above the bottom layer.
    KeyDialog* Place(bool withButtons)
    {
        KeyDialog* dialog = new KeyDialog(&fLog, withButtons);
        fWindow->AddLayer(dialog);
        // Drops whatever was noted while the dialog was built and added, so a test starts from an
        // empty log. The returned pointer is for tests that take the layer off and delete it
        // themselves.
        fLog.clear();
        return dialog;
    }
    // Hands the key straight to the window procedure, so its effects can be checked as soon as the
    // call returns. Inside this fixture the name hides the two-argument Press used for the mouse.
    void Press(int32_t platformKey) { fWindow->WindowProcedure(Key(Platform::NATIVE_KEY_DOWN, platformKey)); }

    std::vector<std::string> fLog;
};

} // namespace

TEST_F(DialogKeys, ReturnAndEscapePressTheirButtonVisiblyAfterTheFocusViewHadTheKey)
{
    struct Case {
        int32_t key;
        std::string button;
        int32_t message;
    };
    for (const Case& c : { Case { Platform::PLATFORM_KEY_RETURN, "OK", MSG_OK },
                           Case { Platform::PLATFORM_KEY_ESCAPE, "Cancel", MSG_CANCEL } }) {
        // Each pass gets a dialog of its own, so no focus or button state carries over from Return
        // to Escape.
        KeyDialog* dialog = Place(true);
        dialog->SetFocusView(dialog->fProbe);
        // Cleared again after SetFocusView, since the exact comparison below has no room for notes
        // about the focus change.
        fLog.clear();
        fApp.fWhats.clear();
        QV_Button* button = c.button == "OK" ? static_cast<QV_Button*>(dialog->fOk) : dialog->fCancel;
        // The hook runs during the wait between press and release, the one moment when the
        // button's pressed look can be observed. It is set anew in each pass because it captures
        // that pass's button.
        OnSleep() = [&](int32_t milliseconds) {
            fLog.push_back("sleep " + std::to_string(milliseconds) + (button->LooksSunken() ? " sunken" : " raised"));
        };
        Press(c.key);
        // The window receives the platform's key code, but the view is given the framework's, so
        // the expected line needs the translated value.
        const int32_t frameworkKey = c.key == Platform::PLATFORM_KEY_RETURN ? KEY_RETURN : KEY_ESCAPE;
        // The focus view gets the key first and the button is pressed afterwards. The message
        // comes after the release, not with the press. Both buttons report 1,1 although they lie
        // side by side, so the point is in the button's own coordinates.
        EXPECT_EQ(fLog, (std::vector<std::string> { "field key " + std::to_string(frameworkKey) + " m0",
                                                    c.button + " down 1,1 b1", "sleep 200 sunken",
                                                    c.button + " up 1,1 b1", "message " + std::to_string(c.message) }));
        EXPECT_FALSE(button->LooksSunken());
        EXPECT_EQ(fApp.fWhats, (std::vector<int32_t> { c.message })) << "on through the window";
        // The layer is taken off the window first, so the window does not keep a pointer to the
        // dialog deleted next.
        fWindow->RemoveLayer(dialog);
        delete dialog;
    }
}

// No view is given the focus here, so an empty log also means that neither button saw a press and
// no message reached the dialog.
TEST_F(DialogKeys, WithoutDefaultOrCancelButtonReturnAndEscapeDoNothing)
{
    Place(false);
    Press(Platform::PLATFORM_KEY_RETURN);
    Press(Platform::PLATFORM_KEY_ESCAPE);
    EXPECT_TRUE(fLog.empty());
    EXPECT_TRUE(Sleeps().empty());
    EXPECT_TRUE(fApp.fWhats.empty());
}

// The dialog keeps its default button in both passes, so it is the focused multi-line field that
// holds Return back.
TEST_F(DialogKeys, ReturnWhileAMultiLineFieldHasTheFocusPressesNothingInAWindowOrAPopup)
{
    for (bool popup : { false, true }) {
        Journal journal;
        TestDialog::Options options;
        options.fieldKind = FIELD_MULTILINE;
        options.focusField = true;
        TestDialog* dialog = new TestDialog(&journal, nullptr, std::move(options));
        if (popup) {
            dialog->ShowAsPopup(fWindow, 10, 10, false);
        } else {
            // ShowAsPopup prepares and updates the dialog itself. A dialog added as a plain layer
            // needs this call, as the field takes the focus in UpdateWidgets.
            dialog->UpdateWidgets(false);
            fWindow->AddLayer(dialog);
        }
        // Without the focus in the field, Return would take the ordinary path to the default
        // button and the checks below would test something else.
        ASSERT_EQ(dialog->FocusView(), dialog->fField);
        journal.calls.clear();
        Press(Platform::PLATFORM_KEY_RETURN);
        EXPECT_TRUE(journal.calls.empty()) << (popup ? "popup" : "window") << ": nothing validated or taken";
        EXPECT_TRUE(Sleeps().empty());
        EXPECT_TRUE(fApp.fWhats.empty());
        EXPECT_EQ(dialog->Window(), fWindow);
        delete dialog;
    }
}

// The function does two things at once: it reports whether the number was in range and, if not,
// rewrites the field's text. A second call on the same field would therefore succeed.
TEST_F(DialogKeys, ValidateFloatPutsTheNearestBoundIntoAFieldOutsideTheInclusiveRange)
{
    struct Case {
        const char* text;
        float minimum, maximum;
        bool valid;
        const char* shown;
    };
    // Both ends count as valid: 0 and 10 pass for 0 to 10. With 1.5 to 2.25, "0.5" fails and the
    // field then reads "1.50", while a whole bound is written without decimals, as "10" is for
    // "10.25". Text without a number ends at the minimum, so "abc" becomes "1".
    const Case cases[] = {
        { "5", 0.0f, 10.0f, true, "5" },
        { "0", 0.0f, 10.0f, true, "0" },
        { "10", 0.0f, 10.0f, true, "10" },
        { "-0.5", 0.0f, 10.0f, false, "0" },
        { "10.25", 0.0f, 10.0f, false, "10" },
        { "0.5", 1.5f, 2.25f, false, "1.50" },
        { "3", 1.5f, 2.25f, false, "2.25" },
        { "abc", 1.0f, 2.0f, false, "1" },
    };
    for (const Case& c : cases) {
        QV_TextControl field(80, c.text, 0, FIELD_FLOAT);
        EXPECT_EQ(QV_Dialog::ValidateFloat(&field, c.minimum, c.maximum), c.valid) << c.text;
        EXPECT_STREQ(field.Value(), c.shown) << c.text;
    }
    EXPECT_TRUE(QV_Dialog::ValidateFloat(nullptr, 0.0f, 1.0f)) << "no field, nothing to correct";
}

TEST_F(DialogKeys, TabAndShiftTabMoveTheFocusBetweenTheDialogsViews)
{
    // A log separate from the fixture's, written by the two probe views alone.
    std::vector<std::string> log;
    QV_Dialog* dialog = new QV_Dialog("Tabs", nullptr);
    QV_LayoutView* row =
        new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, QV_LayoutView::DIRECTION_ROW, 4, 6, 6);
    viewtest::ProbeView* first = new viewtest::ProbeView(&log, "first", QV_Rect(0, 0, 19, 19), true);
    viewtest::ProbeView* second = new viewtest::ProbeView(&log, "second", QV_Rect(0, 0, 19, 19), true);
    row->AddChild(first, QV_View::ALIGN_LEFT);
    row->AddChild(second, QV_View::ALIGN_LEFT);
    dialog->AddView(row);
    dialog->FitToViews();
    fWindow->AddLayer(dialog);
    dialog->SetFocusView(first);
    Press(Platform::PLATFORM_KEY_TAB);
    EXPECT_EQ(dialog->FocusView(), second);
    fWindow->WindowProcedure(Key(Platform::NATIVE_KEY_DOWN, Platform::PLATFORM_KEY_TAB, MODIFIER_SHIFT));
    EXPECT_EQ(dialog->FocusView(), first);
    // The first view had the focus when the plain Tab arrived, so a key line under its name would
    // mean that the view was offered Tab before the dialog.
    EXPECT_TRUE(viewtest::Lines(log, "first key").empty()) << "Tab moves the focus and reaches no view";
    fWindow->RemoveLayer(dialog);
    delete dialog;
}
