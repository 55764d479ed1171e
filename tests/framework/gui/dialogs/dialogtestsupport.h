// Shared pieces of the dialog tests: a dialog with a number field, OK and Cancel that notes
// every protocol call in a journal outliving it, helpers that queue input for a modal loop,
// and hooks that count beeps and note sleeps instead of making them.
#pragma once

#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/core/application/qv_app.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "platform/media/platform_beep.h"
#include "platform/windows/platform_keyboard.h"
#include "platform/system/platform_sleep.h"
#include "platform/windows/platform_window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialogtest {

// What the caller of a dialog keeps: the journal of calls, the value the dialog edits, and
// whether the dialog has been deleted. Tests read it after the dialog is gone.
struct Journal {
    std::vector<std::string> calls;
    bool deleted = false;
    float value = 5.0f;
};

class TestDialog;
using DialogHook = std::function<void(TestDialog&)>;

// A column: a number field, then Cancel and OK (OK the default button). OnValidate keeps the
// field within 0 .. 10 through ValidateFloat.
class TestDialog : public QV_Dialog {
public:
    struct Options {
        bool defaultButton = true;
        bool cancelButton = true;
        int32_t fieldKind = FIELD_FLOAT;
        // Focuses the field in UpdateWidgets (false), as dialogs with a first field do.
        bool focusField = false;
        // Run at the end of UpdateWidgets (false), while the dialog is placed but not shown.
        DialogHook onShow;
    };

    TestDialog(Journal* journal, QV_Wnd* parent, Options options)
        : QV_Dialog("Test Dialog", parent), fJournal(journal), fOptions(std::move(options))
    {
        QV_LayoutView* column =
            new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, QV_LayoutView::DIRECTION_COLUMN, 4, 6, 6);
        fField = new QV_TextControl(80, "", 0, fOptions.fieldKind);
        column->AddChild(fField, QV_View::ALIGN_LEFT);
        column->PushH(QV_View::ALIGN_RIGHT, 4);
        const int32_t follow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
        fCancel = new QV_Button("Cancel", MSG_CANCEL, 60, false, follow);
        fOk = new QV_Button("OK", MSG_OK, 60, true, follow);
        column->AddChild(fCancel, QV_View::ALIGN_LEFT);
        column->AddChild(fOk, QV_View::ALIGN_LEFT);
        column->Pop();
        AddView(column);
        if (fOptions.defaultButton)
            fDefaultButton = fOk;
        if (fOptions.cancelButton)
            fCancelButton = fCancel;
    }
    ~TestDialog() override
    {
        fJournal->deleted = true;
        Note("deleted");
    }

    void PrepareToShow() override { Note(Window() ? "prepare on a window" : "prepare"); }
    void UpdateWidgets(bool toValues) override
    {
        Note(toValues ? "update true" : "update false");
        if (toValues) {
            fJournal->value = fField->FloatValue();
            return;
        }
        fField->SetValue(fJournal->value);
        if (fOptions.focusField) {
            fField->SelectAll();
            SetFocusView(fField);
        }
        if (fOptions.onShow)
            fOptions.onShow(*this);
    }
    bool OnValidate() override
    {
        const bool valid = ValidateFloat(fField, 0.0f, 10.0f);
        Note(std::string("validate ") + (valid ? "true" : "false") + " " + fField->Value());
        return valid;
    }
    void OnClose(int32_t result) override { Note("close " + std::to_string(result)); }

    void Note(const std::string& call) { fJournal->calls.push_back(call); }

    Journal* fJournal;
    Options fOptions;
    QV_TextControl* fField;
    QV_Button* fOk;
    QV_Button* fCancel;
};

// Runs a function when the record posted for it reaches the handler inside a loop.
class CallHandler : public QV_Handler {
public:
    explicit CallHandler(std::function<void()> call) : fCall(std::move(call)) {}
    void HandleMessage(QV_Message*) override { fCall(); }
    std::function<void()> fCall;
};

// The sleeps asked for (milliseconds) and the beeps rung while a test runs.
inline std::vector<int32_t>& Sleeps()
{
    static std::vector<int32_t> sleeps;
    return sleeps;
}
inline std::function<void(int32_t)>& OnSleep()
{
    static std::function<void(int32_t)> onSleep;
    return onSleep;
}
inline int32_t& Beeps()
{
    static int32_t beeps = 0;
    return beeps;
}

class DialogTest : public clicktest::ClickWidgetTest {
protected:
    // A modal loop that every queued event failed to end stops with this.
    static constexpr int32_t kStuck = 4711;

    void SetUp() override
    {
        ClickWidgetTest::SetUp();
        Sleeps().clear();
        OnSleep() = nullptr;
        Beeps() = 0;
        Platform::SetSleepHook([](int32_t milliseconds) {
            Sleeps().push_back(milliseconds);
            if (OnSleep())
                OnSleep()(milliseconds);
        });
        Platform::SetBeepHook([] { ++Beeps(); });
    }
    void TearDown() override
    {
        Drain();
        Platform::SetSleepHook(nullptr);
        Platform::SetBeepHook(nullptr);
        OnSleep() = nullptr;
        ClickWidgetTest::TearDown();
    }

    // Frees what a finished loop left queued (records for windows that have gone).
    static void Drain()
    {
        while (Platform::EventWaiting())
            QV_App::ProcessEvent();
    }

    static void InjectKey(QV_Wnd* window, int32_t platformKey)
    {
        Platform::NativeEvent key = Key(Platform::NATIVE_KEY_DOWN, platformKey);
        key.window = window->NativeId();
        Platform::InjectNativeEvent(key);
    }
    // The characters typed one by one, as the window system's text input delivers them.
    static void InjectText(QV_Wnd* window, const char* text)
    {
        for (const char* c = text; *c; ++c) {
            Platform::NativeEvent event;
            event.kind = Platform::NATIVE_CHARACTER;
            event.key = static_cast<unsigned char>(*c);
            event.window = window->NativeId();
            Platform::InjectNativeEvent(event);
        }
    }
    // A press and a release in the middle of the view.
    static void InjectClick(QV_Wnd* window, const QV_View* view)
    {
        const QV_Point middle = view->LocalToWindow(QV_Point(view->Width() / 2, view->Height() / 2));
        for (Platform::NativeEventKind kind : { Platform::NATIVE_MOUSE_DOWN, Platform::NATIVE_MOUSE_UP }) {
            Platform::NativeEvent event = Mouse(kind, middle.x, middle.y);
            event.window = window->NativeId();
            Platform::InjectNativeEvent(event);
        }
    }
    static void InjectClose(QV_Wnd* window)
    {
        Platform::NativeEvent close;
        close.kind = Platform::NATIVE_CLOSE;
        close.window = window->NativeId();
        Platform::InjectNativeEvent(close);
    }
    // Queues a call that runs inside the window's loop, in order with the injected events.
    void PostCall(QV_Wnd* window, std::function<void()> call)
    {
        fCalls.push_back(std::make_unique<CallHandler>(std::move(call)));
        QV_Message* record = new QV_Message(1);
        record->SetPtr("handler", fCalls.back().get());
        ASSERT_TRUE(QV_Wnd::PostRecord(window->NativeId(), record));
    }
    // Ends the loop with kStuck when the events queued before failed to end it.
    void PostSafetyEnd(QV_Wnd* window)
    {
        PostCall(window, [window] { window->EndModal(true, kStuck); });
    }

    // A safety end that lets itself be overtaken by what the script's own calls queue later:
    // it queues itself again a few times before it ends the loop.
    void PostLateSafetyEnd(QV_Wnd* window, int rounds)
    {
        if (rounds == 0) {
            PostSafetyEnd(window);
            return;
        }
        PostCall(window, [this, window, rounds] {
            if (QV_Wnd::IsLiveWindow(window))
                PostLateSafetyEnd(window, rounds - 1);
        });
    }
    // The client position of a window on the screen.
    static QV_Point ClientPosition(QV_Wnd* window)
    {
        int32_t x = 0, y = 0;
        Platform::NativeClientPosition(window->NativeHandle(), &x, &y);
        return QV_Point(x, y);
    }

    std::vector<std::unique_ptr<CallHandler>> fCalls;
};

} // namespace dialogtest
