// QV_Wnd's window procedure: native events become calls on the layer stack and event records.
//
// Every event runs under the window's mutex. A window destroyed while one of its own events is
// handled is deleted only when that handling ends, so no caller up the stack touches freed
// memory.
#include "framework/gui/qv_wnd.h"

#include <cstdlib>

#include "framework/core/application/multitouch.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/deletemessage.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_view.h"
#include "framework/gui/shellstate.h"
#include "framework/gui/tabletcontext.h"
#include "platform/windows/platform_cursor.h"
#include "platform/windows/platform_events.h"
#include "platform/windows/platform_window.h"

namespace {

// Presses this close in time and place make a double click.
const float kDoubleClickSeconds = 0.5f;
// The test in Near is a strict less-than on each axis, so presses 2 apart still pair and presses 3
// apart do not.
const int32_t kDoubleClickDistance = 3;
// The synthetic click an owned window's press gives its owner lies outside everything.
const int32_t kFarOutside = -100;

// Both cases are listed because the key arrives as a character. Control+C can come in as 3, which
// HandleCharacter turns into 'c' before RouteKey asks here.
bool IsClipboardKey(int32_t key)
{
    switch (key) {
    case 'a': case 'A': case 'c': case 'C': case 'v': case 'V': case 'x': case 'X': return true;
    default: return false;
    }
}

// These are the kinds a disabled window swallows. Everything else, such as size, paint, close, pen
// and posted records, still reaches HandleNative, and so does NATIVE_MOUSE_LEFT, which keeps
// fMouseInClient right.
bool IsInput(Platform::NativeEventKind kind)
{
    switch (kind) {
    case Platform::NATIVE_MOUSE_MOVED:
    case Platform::NATIVE_MOUSE_DOWN:
    case Platform::NATIVE_MOUSE_UP:
    case Platform::NATIVE_MOUSE_WHEEL:
    case Platform::NATIVE_KEY_DOWN:
    case Platform::NATIVE_KEY_UP:
    case Platform::NATIVE_CHARACTER:
    case Platform::NATIVE_COMPOSITION: return true;
    default: return false;
    }
}

// The "where" stored here is in window coordinates. Layers get positions relative to their own
// frame as separate arguments, so the two differ for a layer that is not at the window's origin.
void SetMouseValues(QV_Message& event, int32_t x, int32_t y, int32_t modifiers, float pressure)
{
    event.Set("where", QV_Point(x, y));
    event.Set("modifiers", modifiers);
    event.Set("pressure", pressure);
}

bool Near(int32_t a, int32_t b)
{
    return std::abs(a - b) < kDoubleClickDistance;
}

} // namespace

// Events can nest, for instance when a handler runs a modal loop, and fProcedureDepth counts the
// levels. If an inner event at depth 2 asks for destruction, its exit only brings the count to 1.
// The outer exit reaches 0 and destroys the window.
void QV_Wnd::WindowProcedure(const Platform::NativeEvent& event)
{
    Lock();
    ++fProcedureDepth;
    const bool disabled = fNativeWindow && !Platform::NativeWindowEnabled(fNativeWindow);
    if (disabled && IsInput(event.kind)) {
        // The modal window that disabled this one comes forward on a press.
        if (event.kind == Platform::NATIVE_MOUSE_DOWN)
            RaiseModalWindowsOf(this);
    } else {
        HandleNative(event, event.modifiers);
    }
    // Painting comes after the handling and still under the lock, and it happens for swallowed
    // input too.
    Present();
    // The decision is made under the lock, but DestroyNow waits until the lock is released,
    // because the mutex belongs to the window being deleted. The decrement stands first in the
    // condition so that it happens on every exit. Nothing may touch a member after DestroyNow.
    const bool destroy = --fProcedureDepth == 0 && fDestroyPending;
    ReleaseLock();
    if (destroy)
        DestroyNow();
}

void QV_Wnd::HandleNative(const Platform::NativeEvent& event, int32_t modifiers)
{
    switch (event.kind) {
    case Platform::NATIVE_MOUSE_MOVED:
    case Platform::NATIVE_MOUSE_DOWN:
    case Platform::NATIVE_MOUSE_UP:
    case Platform::NATIVE_MOUSE_WHEEL:
        HandleMouse(event, modifiers);
        break;
    case Platform::NATIVE_MOUSE_LEFT:
        fMouseInClient = false;
        break;
    case Platform::NATIVE_KEY_DOWN: {
        // A key without a code of its own sends nothing here; NATIVE_CHARACTER is the other way
        // into KeyDown.
        const int32_t code = KeyCode(event.key);
        if (code != 0)
            KeyDown(code, modifiers);
        break;
    }
    case Platform::NATIVE_KEY_UP: {
        // No character event reports a release, so a key without a code is passed on with its
        // native value. For such keys the number given to KeyUp need not match the one given to
        // KeyDown.
        const int32_t code = KeyCode(event.key);
        KeyUp(code != 0 ? code : event.key, modifiers);
        break;
    }
    case Platform::NATIVE_CHARACTER:
        HandleCharacter(event.key, modifiers);
        break;
    case Platform::NATIVE_COMPOSITION:
        ComposeText(event.text.c_str(), event.x);
        break;
    case Platform::NATIVE_SIZE:
        HandleSize(event.x, event.y);
        break;
    case Platform::NATIVE_PAINT:
        // The stored rectangle has inclusive edges, so it is shifted to start at 0,0 without
        // adding 1: a client 800 wide gives a right edge of 799.
        RedrawRect(QV_Rect(0, 0, fLastClientRect.right - fLastClientRect.left,
                           fLastClientRect.bottom - fLastClientRect.top));
        break;
    case Platform::NATIVE_CLOSE:
        HandleClose();
        break;
    case Platform::NATIVE_ACTIVATE:
        ActivateTabletContext(this, true);
        Activated();
        break;
    case Platform::NATIVE_DEACTIVATE:
        ActivateTabletContext(this, false);
        break;
    case Platform::NATIVE_DROP_FILE:
        DropFile(event.path.c_str(), event.x, event.y, modifiers);
        break;
    case Platform::NATIVE_PEN:
        // A pen event only stores the pressure, for example 512 / 1024 = 0.5. The mouse moves,
        // presses and wheel turns that follow put the stored value in their records.
        if (TabletPresent())
            PenPressure = event.pressure / 1024.0f;
        break;
    case Platform::NATIVE_RECORD:
        // Ownership of the record passes to HandleRecord, which deletes it.
        HandleRecord(static_cast<QV_Message*>(event.record));
        break;
    default:
        break;
    }
}

void QV_Wnd::HandleMouse(const Platform::NativeEvent& native, int32_t modifiers)
{
    // This record lives on the stack, so a pointer to it is good only until this call returns.
    QV_Message event;
    switch (native.kind) {
    case Platform::NATIVE_MOUSE_MOVED:
        SetMouseValues(event, native.x, native.y, modifiers, PenPressure);
        // Set before the move is routed, since the cursor choice below reads it; NATIVE_MOUSE_LEFT
        // clears it again.
        fMouseInClient = true;
        MouseMoved(modifiers, &event, native.x, native.y);
        // What the system asks of the cursor after a move: ours, else its arrow.
        if (!DisableCursors && IsLiveWindow(this)) {
            if (fMouseInClient && fCursor)
                UpdateCursor();
            else
                Platform::ShowCursor(nullptr);
        }
        break;
    case Platform::NATIVE_MOUSE_DOWN:
        SetMouseValues(event, native.x, native.y, modifiers, PenPressure);
        MouseDown(native.x, native.y, native.button, modifiers, &event);
        break;
    case Platform::NATIVE_MOUSE_UP:
        // The record goes in empty, because MouseReleased fills it itself with a pressure of 0.
        MouseReleased(native.x, native.y, native.button, modifiers, &event);
        break;
    case Platform::NATIVE_MOUSE_WHEEL:
        event.Set("wheelDistance", native.wheel);
        SetMouseValues(event, native.x, native.y, modifiers, PenPressure);
        // MouseWheel takes no modifiers argument and reads this field, so it has to be set first.
        fLastModifiers = modifiers;
        MouseWheel(native.wheel, &event, native.x, native.y);
        break;
    default:
        break;
    }
}

// With Control held, letters arrive as the control characters 1 to 26; adding 96 gives the
// lower-case letter back, so 3 becomes 99, 'c'. 27 and 29 become the brackets, and other values
// pass unchanged. Without Control nothing is converted, so 13 stays 13.
void QV_Wnd::HandleCharacter(int32_t character, int32_t modifiers)
{
    if (modifiers & MODIFIER_CONTROL) {
        if (character >= 1 && character <= 26)
            character += 96;
        else if (character == 27)
            character = '[';
        else if (character == 29)
            character = ']';
    }
    KeyDown(character, modifiers);
}

void QV_Wnd::HandleSize(int32_t width, int32_t height)
{
    // An empty size leaves the image and the remembered rectangle as they were.
    if (width <= 0 || height <= 0)
        return;
    // The edges are inclusive, hence the 1: left 0 and right 799 make a width of 800.
    const int32_t oldWidth = fLastClientRect.right - fLastClientRect.left + 1;
    const int32_t oldHeight = fLastClientRect.bottom - fLastClientRect.top + 1;
    // A size the window already has (reported again after SetClientSize) changes nothing.
    if (width == oldWidth && height == oldHeight)
        return;
    if (fClientImage.Allocate(width, height, 32) == 0) {
        QV_PixelBuffer pixels;
        fClientImage.GetPixelBuffer(pixels);
        // Rows are reached through Row(y) because they may be stored bottom-up, so stepping a
        // pointer from the first row would not be reliable.
        for (int32_t y = 0; y < pixels.height; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(pixels.Row(y));
            for (int32_t x = 0; x < pixels.width; ++x)
                row[x] = 0xFF000000u;
        }
        ClientChanged(QV_Rect(0, 0, width - 1, height - 1));
    }
    // fLastClientRect is replaced only after this call, so code run by Resized that reads the
    // field still finds the old rectangle.
    Resized(oldWidth, oldHeight, width, height);
    fLastClientRect = QV_Rect(0, 0, width - 1, height - 1);
}

// CanClose may refuse, and then nothing changes. A window running modally is ended with
// kModalCancelled instead of being destroyed here.
void QV_Wnd::HandleClose()
{
    if (!CanClose())
        return;
    if (fModalRunning)
        EndModal(true, kModalCancelled);
    else
        DestroyWindow();
}

// Takes ownership of the record. One that names a handler goes to that handler or to nobody; it
// never falls back to this window. Receivers must not delete the record, since it is read again
// after the dispatch.
void QV_Wnd::HandleRecord(QV_Message* record)
{
    if (!record)
        return;
    void* handler = nullptr;
    if (record->FindPtr("handler", handler)) {
        // A receiver that has gone since the record was posted gets nothing, nor does a new
        // one at its address.
        if (QV_Handler* receiver = QV_Handler::Receiver(*record))
            receiver->DispatchMessage(record);
    } else {
        DispatchMessage(record);
    }
    // The touch reader posts its next record only once this flag is clear.
    if (IsMultiTouchEvent(*record))
        MultiTouchPending = false;
    // Deletion comes last because the touch test above still reads the record.
    DeleteMessage(record);
}

// Takes window coordinates and accepts null, so callers can pass a layer slot or the result of
// TopLayer() unchecked.
bool QV_Wnd::PressInsideLayer(QV_Layer* layer, int32_t x, int32_t y) const
{
    return layer && layer->Frame().Contains(QV_Point(x, y));
}

// The top layer hears of each press, either as MouseDown or as MouseDownOutside. If the press is
// not inside it, the highest layer that contains the point gets the press. The layer that took it
// stays in fCapturedLayer, so later moves and the release find it even when the pointer has left
// its frame.
void QV_Wnd::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    fInMouseDown = true;
    if (fOwner && IsLiveWindow(fOwner)) {
        // Closes the menus and popups that the owner shows before this window sees the press.
        QV_Wnd* owner = fOwner;
        // The owner's lock is taken while this window's event holds its own, here and in RouteKey.
        // Code that locked the owner first and then the owned window could deadlock against this.
        owner->Lock();
        QV_Message press;
        owner->MouseDown(kFarOutside, kFarOutside, MOUSE_BUTTON_LEFT, 0, &press);
        QV_Message release;
        // The synthetic press has just set this flag, and ReleaseFromOwner bypasses MouseReleased,
        // which would normally clear it.
        owner->fLeftDown = false;
        owner->ReleaseFromOwner(&release);
        owner->ReleaseLock();
    }
    fLastModifiers = modifiers;
    // Must be worked out before the watch restarts and the last position is overwritten. After a
    // press at 100,50, one at 102,49 within 0.3 seconds is a double click, while one at 103,50 is
    // not.
    bool doubleClick = fPressWatch.Elapsed() < kDoubleClickSeconds && Near(x, fLastPressX) && Near(y, fLastPressY);
    fPressWatch.Start();
    fLastPressX = fLastMouseX = x;
    fLastPressY = fLastMouseY = y;
    // Cleared so that a mark left from an earlier press cannot cause a drop when this one is
    // released.
    fDragMark = false;
    fCapturedLayer = nullptr;
    if (fLayerCount > 0) {
        QV_Layer* top = TopLayer();
        // If a popup opened or closed since the last press, the two presses met different layers
        // and do not pair.
        if (top != fLastPressLayer)
            doubleClick = false;
        fLastPressLayer = top;
    }
    event->Set("doubleclick", doubleClick);
    // Remembered for ReleaseSteps, which reports a double click only if the press was one.
    fDoubleClickArmed = doubleClick;
    if (fLayerCount > 0) {
        QV_Layer* top = TopLayer();
        const QV_Rect frame = top->Frame();
        if (PressInsideLayer(top, x, y)) {
            fCapturedLayer = top;
            top->MouseDown(x - frame.left, y - frame.top, button, modifiers, event);
        } else {
            top->MouseDownOutside(x - frame.left, y - frame.top, button, modifiers, event);
        }
    }
    // fLayerCount is read afresh, since MouseDownOutside may have closed the top layer. Slots run
    // from 1 to fLayerCount, with higher ones in front.
    if (!fCapturedLayer) {
        for (int32_t i = fLayerCount; i >= 1; --i) {
            QV_Layer* layer = fLayers[i];
            if (PressInsideLayer(layer, x, y)) {
                fCapturedLayer = layer;
                layer->MouseDown(x - layer->Frame().left, y - layer->Frame().top, button, modifiers, event);
                break;
            }
        }
    }
    fInMouseDown = false;
    // The flags change only after the layers have handled the press, so a handler that reads them
    // sees the state before it.
    if (button == MOUSE_BUTTON_LEFT)
        fLeftDown = true;
    else if (button == MOUSE_BUTTON_RIGHT)
        fRightDown = true;
    else if (button == MOUSE_BUTTON_MIDDLE)
        fMiddleDown = true;
}

// The captured layer hears the move first, wherever the pointer is. Then the layers are told from
// the top down, ending with the first that contains the point. For a layer at 40,30 a move to
// 100,80 arrives as 60,50.
void QV_Wnd::MouseMoved(int32_t modifiers, QV_Message* event, int32_t x, int32_t y)
{
    fLastModifiers = modifiers;
    fLastMouseX = x;
    fLastMouseY = y;
    // Cleared so that the cursor of an earlier move does not linger; if it stays null, HandleMouse
    // shows the system's arrow.
    fCursor = nullptr;
    if (fLayerCount == 0)
        return;
    if (fCapturedLayer) {
        const QV_Rect frame = fCapturedLayer->Frame();
        fCapturedLayer->MouseMoved(x - frame.left, y - frame.top, modifiers, event);
    }
    for (int32_t i = fLayerCount; i >= 1; --i) {
        QV_Layer* layer = fLayers[i];
        if (!layer)
            break;
        // Asked before the layer is called, because its handler may move or close it.
        const bool holds = PressInsideLayer(layer, x, y);
        if (layer != fCapturedLayer)
            layer->MouseMoved(x - layer->Frame().left, y - layer->Frame().top, modifiers, event);
        if (holds)
            break;
    }
    // While a view holds the press, its cursor stays whatever the moves passed over.
    if (fCapturedLayer && fCapturedLayer->MouseTarget())
        fCursor = fCapturedLayer->MouseTarget()->Cursor();
}

// The captured layer has no priority here. Layers above the one under the pointer are told as
// well, and the walk stops at the first that contains the point.
void QV_Wnd::MouseWheel(float distance, QV_Message* event, int32_t x, int32_t y)
{
    fLastMouseX = x;
    fLastMouseY = y;
    fCursor = nullptr;
    for (int32_t i = fLayerCount; i >= 1; --i) {
        QV_Layer* layer = fLayers[i];
        if (!layer)
            break;
        const bool holds = PressInsideLayer(layer, x, y);
        layer->MouseWheel(distance, x - layer->Frame().left, y - layer->Frame().top, fLastModifiers, event);
        if (holds)
            break;
    }
}

void QV_Wnd::MouseReleased(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    SetMouseValues(*event, x, y, modifiers, 0.0f);
    fLastMouseX = x;
    fLastMouseY = y;
    fLastModifiers = modifiers;
    if (button == MOUSE_BUTTON_LEFT)
        fLeftDown = false;
    else if (button == MOUSE_BUTTON_RIGHT)
        fRightDown = false;
    else if (button == MOUSE_BUTTON_MIDDLE)
        fMiddleDown = false;
    ReleaseSteps(x, y, button, modifiers, event);
}

// Delivers a release without touching the button flags, the last mouse position or the modifiers.
void QV_Wnd::ReleaseFromOwner(QV_Message* event)
{
    ReleaseSteps(kFarOutside, kFarOutside, MOUSE_BUTTON_LEFT, 0, event);
}

void QV_Wnd::ReleaseSteps(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    if (fLayerCount == 0)
        return;
    // The release belongs to the layer that took the press, even if the pointer is now elsewhere;
    // without one the top layer gets it.
    QV_Layer* target = fCapturedLayer ? fCapturedLayer : TopLayer();
    // Time and distance are measured from the second press, so holding it for 0.5 seconds or
    // dragging it 3 away makes this an ordinary release.
    const bool doubleClick = fDoubleClickArmed && fPressWatch.Elapsed() < kDoubleClickSeconds &&
                             Near(x, fLastPressX) && Near(y, fLastPressY);
    event->Set("doubleclick", doubleClick);
    const QV_Rect frame = target->Frame();
    target->MouseUp(x - frame.left, y - frame.top, button, modifiers, event);
    // Capture ends only after MouseUp, so the layer still holds it while its handler runs.
    fCapturedLayer = nullptr;
    if (fDragMark) {
        // Cleared before Dropped is called, so a release nested inside that handler cannot drop
        // the same value twice.
        fDragMark = false;
        // Asked again because MouseUp may have opened or closed a layer. Only the top layer can
        // receive the drop, and only if the point is inside it.
        QV_Layer* top = TopLayer();
        if (PressInsideLayer(top, x, y))
            top->Dropped(fDragValue, x - top->Frame().left, y - top->Frame().top, modifiers);
    }
}

void QV_Wnd::KeyDown(int32_t key, int32_t modifiers)
{
    RouteKey(key, modifiers, true);
}

void QV_Wnd::KeyUp(int32_t key, int32_t modifiers)
{
    RouteKey(key, modifiers, false);
}

void QV_Wnd::RouteKey(int32_t key, int32_t modifiers, bool down)
{
    fLastModifiers = modifiers;
    if (fLayerCount == 0)
        return;
    // Kept to notice a key that closed a layer: 3 before and 2 after means the key was used up and
    // the owner must not see it.
    const int32_t layersBefore = fLayerCount;
    if (down)
        TopLayer()->KeyDown(key, modifiers);
    else
        TopLayer()->KeyUp(key, modifiers);
    // Palettes pass shortcuts on to their owner; the clipboard keys stay with the palette, and
    // a key that closed a popup is done.
    if (fKind != 5 || !fOwner || !IsLiveWindow(fOwner) || !IsLiveWindow(this))
        return;
    if (layersBefore - fLayerCount == 1)
        return;
    QV_Layer* top = TopLayer();
    // Without a focused view every key goes on to the owner, clipboard keys included. With one,
    // only Control or Alt combinations go on, so Control+S reaches the owner while Control+C stays
    // here.
    const bool noFocus = !top || !top->FocusView();
    const bool shortcut = (modifiers & (MODIFIER_CONTROL | MODIFIER_ALT)) && !IsClipboardKey(key);
    if (!noFocus && !shortcut)
        return;
    // The owner routes the key through its own RouteKey, so an owner that is itself a palette can
    // pass it further up.
    QV_Wnd* owner = fOwner;
    owner->Lock();
    if (down)
        owner->KeyDown(key, modifiers);
    else
        owner->KeyUp(key, modifiers);
    owner->ReleaseLock();
}
