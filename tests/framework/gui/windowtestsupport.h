// Shared pieces of the window tests: an application that logs what reaches it, a layer that
// logs every call with its event values, a clock that tests advance, and window helpers.
#pragma once

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_view.h"
#include "framework/gui/qv_wnd.h"
#include "platform/windows/platform_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace windowtest {

// The time every stopwatch and timer reads while a test runs.
inline uint32_t& Clock()
{
    // A static inside an inline function is one variable for every source file that includes this
    // header. No fixture sets it back, so it runs on from test to test and tests should rely on
    // differences, not on its absolute value.
    static uint32_t now = 100000;
    return now;
}

// A plain function, so that its address can be given to QV_StopWatch as the tick source.
inline uint32_t FakeTicks()
{
    return Clock();
}

inline void Advance(float seconds)
{
    Clock() += static_cast<uint32_t>(seconds * 1000.0f + 0.5f);
}

// Keeps the number of each message in order but does not pass messages on to QV_App. fHeldLock
// tells whether this thread held the application's lock at the latest message; earlier answers are
// overwritten.
class LoggingApp : public QV_App {
public:
    void HandleMessage(QV_Message* message) override
    {
        fWhats.push_back(message->fWhat);
        fHeldLock = IsLockedByCurrentThread();
    }
    std::vector<int32_t> fWhats;
    bool fHeldLock = false;
};

// What one layer call carried.
struct Call {
    std::string layer;
    std::string what;
    // The meaning depends on what: a place for mouse calls, files and drops, the key for "keydown"
    // and "keyup", the message number for "message", the new size for "resized", and the left top
    // corner for "redraw".
    int32_t x = 0;
    int32_t y = 0;
    // Also carries the dropped value for "dropped" and, for "message", 1 or 0 for whether the
    // window's lock was held.
    int32_t button = 0;
    int32_t modifiers = 0;
    std::string doubleClick;   // "TRUE", "FALSE" or "" when the record has none
    // The event's own "where" point for mouse calls, the old size for "resized", and the right
    // bottom corner for "redraw".
    QV_Point where;
    // Stays at -1 when the call has no event or the event has no pressure key, which keeps that
    // apart from a real pressure of 0.
    float pressure = -1.0f;
    float wheel = 0.0f;
    std::string text;
};

// The log belongs to the caller and has to outlive the layer, since even late calls write to it.
// Several layers may share one log; the name in each entry tells them apart, and the shared order
// shows which was called first.
class ProbeLayer : public QV_Layer {
public:
    ProbeLayer(std::vector<Call>* log, const char* name, const QV_Rect& frame, int32_t follow = FOLLOW_LEFT | FOLLOW_TOP)
        : QV_Layer(follow), fLog(log), fName(name)
    {
        MoveTo(frame.left, frame.top);
        // Resize takes the height before the width. The frame's edges are inclusive, hence the
        // added 1: (0, 0, 199, 149) becomes 150 high and 200 wide.
        Resize(frame.bottom - frame.top + 1, frame.right - frame.left + 1);
    }

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override
    {
        Log("down", x, y, button, modifiers, event);
        // The entry is written before the callback runs, so whatever the callback causes comes
        // after the press in the log.
        if (fOnDown)
            fOnDown(*this);
    }
    void MouseDownOutside(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override
    {
        Log("outside", x, y, button, modifiers, event);
        if (fOnDown)
            fOnDown(*this);
    }
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override
    {
        Log("moved", x, y, 0, modifiers, event);
    }
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override
    {
        // Log fills wheel from the event record first; the distance passed as an argument then
        // replaces it, so the entry shows what the layer was really given.
        Log("wheel", x, y, 0, modifiers, event).wheel = distance;
    }
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override
    {
        Log("up", x, y, button, modifiers, event);
    }
    void KeyDown(int32_t key, int32_t modifiers) override
    {
        Log("keydown", key, 0, 0, modifiers, nullptr);
        if (fOnKey)
            fOnKey(*this);
    }
    void KeyUp(int32_t key, int32_t modifiers) override { Log("keyup", key, 0, 0, modifiers, nullptr); }
    void FileDropped(const char* path, int32_t x, int32_t y, int32_t modifiers) override
    {
        Log("file", x, y, 0, modifiers, nullptr).text = path;
    }
    void Dropped(intptr_t value, int32_t x, int32_t y, int32_t modifiers) override
    {
        // The value is cut to 32 bits to fit the button field, so tests should drop values that
        // fit.
        Log("dropped", x, y, static_cast<int32_t>(value), modifiers, nullptr);
    }
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override
    {
        Call& call = Log("resized", newWidth, newHeight, 0, 0, nullptr);
        call.where = QV_Point(oldWidth, oldHeight);
    }
    void RedrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        Call& call = Log("redraw", left, top, 0, 0, nullptr);
        call.where = QV_Point(right, bottom);
        // Still redraws for real after logging, so pixel checks work on a probe layer too.
        QV_Layer::RedrawRect(left, top, right, bottom);
    }
    void HandleMessage(QV_Message* message) override
    {
        // The button field notes whether the window's mutex was held.
        Log("message", message->fWhat, 0, Window() && Window()->IsLockedByCurrentThread(), 0, nullptr);
        // Messages stop here after logging unless a test sets fPassMessages, which lets it watch
        // them without the layer's own handling.
        if (fPassMessages)
            QV_Layer::HandleMessage(message);
    }
    bool BlocksClose() override { return fBlocksClose; }
    bool IsPopup() override { return fPopup; }

    // Adds a view that takes the focus and gives it the focus.
    void GiveAViewTheFocus()
    {
        class Focusable : public QV_View {
        public:
            bool AcceptsFocus() override { return true; }
        };
        // The view goes onto the layer before it asks for the focus, so that the focus is this
        // layer's. No pointer comes back; tests reach the view through the layer.
        QV_View* view = new Focusable;
        AddView(view);
        view->SetFocus(true);
    }

    std::function<void(ProbeLayer&)> fOnDown;
    std::function<void(ProbeLayer&)> fOnKey;
    bool fBlocksClose = true;
    bool fPopup = false;
    bool fPassMessages = false;

private:
    // Adds one entry and returns it so the caller can fill in what its call alone carries. The
    // reference points into the vector and holds until the next entry is added, so it must be used
    // at once. Calls without an event pass null, which leaves the defaults of Call for
    // doubleClick, where, pressure and wheel.
    Call& Log(const char* what, int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
    {
        Call call;
        call.layer = fName;
        call.what = what;
        call.x = x;
        call.y = y;
        call.button = button;
        call.modifiers = modifiers;
        if (event) {
            const char* text = nullptr;
            if (event->GetString("doubleclick", text))
                call.doubleClick = text;
            call.where = event->GetPoint("where");
            if (event->HasKey("pressure"))
                call.pressure = event->GetFloat("pressure");
            call.wheel = event->GetFloat("wheelDistance");
        }
        fLog->push_back(call);
        return fLog->back();
    }

    std::vector<Call>* fLog;
    std::string fName;
};

// Every window test runs with an application (the event queue and the settings record) and
// the test clock.
class WindowTest : public ::testing::Test {
protected:
    // Derived fixtures that override this must call it first, as TabTest does, so that stopwatches
    // read the test clock before any window is made.
    void SetUp() override
    {
        QV_StopWatch::SetTickSource(FakeTicks);
        fApp.fUserSettings.Set("Marker", true);
    }
    void TearDown() override
    {
        QV_StopWatch::SetTickSource(nullptr);
        // Windows are destroyed here, while fApp and fLog still exist, because their layers log
        // into fLog to the end. Taking index 0 each time works as the list shrinks; the loop
        // relies on DestroyWindow removing the window from it.
        while (QV_Wnd::CountWindows() > 0)
            QV_Wnd::WindowAt(0)->DestroyWindow();
    }

    // Calls that are not redraws, which every layer change causes.
    std::vector<Call> Input() const
    {
        // Copies the entries in their order, so later calls do not change the result.
        std::vector<Call> input;
        for (const Call& call : fLog) {
            if (call.what != "redraw")
                input.push_back(call);
        }
        return input;
    }

    // Builds an event without sending it. Fields not set here keep the defaults of NativeEvent.
    static Platform::NativeEvent Mouse(Platform::NativeEventKind kind, int32_t x, int32_t y, int32_t button = 1,
                                       int32_t modifiers = 0)
    {
        Platform::NativeEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        event.button = button;
        event.modifiers = modifiers;
        return event;
    }

    static Platform::NativeEvent Key(Platform::NativeEventKind kind, int32_t key, int32_t modifiers = 0)
    {
        Platform::NativeEvent event;
        event.kind = kind;
        event.key = key;
        event.modifiers = modifiers;
        return event;
    }

    // A window of 200 x 150 at (100, 80).
    static QV_Wnd* MakeWindow(int32_t kind = 0, QV_Wnd* owner = nullptr, bool resizable = true)
    {
        // The edges are inclusive: 100 + 200 - 1 = 299 and 80 + 150 - 1 = 229. A test need not
        // destroy the window, since TearDown takes every one that is left.
        return new QV_Wnd(kind, "Test", resizable, owner, QV_Rect(100, 80, 299, 229));
    }

    LoggingApp fApp;
    std::vector<Call> fLog;
};

} // namespace windowtest
