// QV_Wnd: one native top-level window, its stack of layers, its timers, its placement in the
// settings, its modal loop and its share of the clipboard.
#pragma once

#include <cstdint>

#include "framework/core/application/qv_handler.h"
#include "framework/core/application/qv_locker.h"
#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/text/qv_string.h"
#include "framework/graphics/images/qv_baseimage.h"

class QV_Cursor;
class QV_DC;
class QV_Layer;
class QV_PlatformImage;

namespace Platform {
struct NativeWindow;
struct NativeEvent;
} // namespace Platform

// Window kinds: 0 main and document windows, 2 modal dialogs, 3 popups with a dialog frame,
// 4 borderless popups, 5 palettes and modeless dialogs (6 and 7 are recorded as 5, 1 as 0).
//
// Every message a window handles runs under its mutex (the window procedure). The window
// deletes itself when its native window is destroyed: after OnDestroy nothing may use it.
class QV_Wnd : public QV_Handler {
public:
    static constexpr int32_t kMaxLayers = 16;

    // title is UTF-8; owner may be null; clientRect is the wanted client area in screen
    // coordinates (inclusive corners). The native window is created hidden.
    QV_Wnd(int32_t kind, const char* title, bool resizable, QV_Wnd* owner, const QV_Rect& clientRect);
    ~QV_Wnd() override;

    // To the owner window; without one to the application, under the application's mutex.
    void HandleMessage(QV_Message* message) override;
    // Called once at the first Show, under the window's mutex.
    virtual void Startup();
    // False while a layer above the bottom one blocks closing, or while a modal loop runs.
    virtual bool CanClose();
    // Called while the native window is destroyed, just before the object deletes itself.
    virtual void OnDestroy();
    // The client size limits: 64 x 8 to 8192 x 8192.
    virtual void MinMaxSize(QV_Point& minimum, QV_Point& maximum);
    // Moves and sizes the layers by their follow flags, then redraws the whole client area.
    virtual void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);
    // With exactly one layer, fits the layer to its views and the client area to the layer.
    virtual void FitToLayer();
    virtual void KeyDown(int32_t key, int32_t modifiers);
    virtual void KeyUp(int32_t key, int32_t modifiers);
    virtual void DropFile(const char* path, int32_t x, int32_t y, int32_t modifiers);
    virtual void Activated();

    // Layers. A 17th layer is refused without a word. The window owns its layers except
    // popups, which belong to whoever opened them.
    void AddLayer(QV_Layer* layer);
    void RemoveLayer(QV_Layer* layer);
    // Window coordinates; every layer it touches, from the bottom up, redraws its part.
    void RedrawRect(const QV_Rect& rect);
    int32_t CountLayers() const { return fLayerCount; }
    // 1 is the bottom layer, CountLayers() the top; null outside.
    QV_Layer* LayerAt(int32_t index) const;
    QV_Layer* TopLayer() const { return LayerAt(fLayerCount); }
    QV_Layer* CapturedLayer() const { return fCapturedLayer; }

    // Timers: each tick sends the code to the handler (SendWhat) until the timer is stopped.
    // The id, or 0 when the interval cannot be set (no native window, a negative interval or
    // one beyond 2^31 - 1 ms, not a number).
    int32_t StartTimer(float seconds, QV_Handler* handler, int32_t what);
    // 0 is ignored.
    void StopTimer(int32_t id);
    int32_t CountTimers() const { return fTimers.CountItems(); }
    // seconds x 1000 rounded half away from zero; -1 when that is no valid interval.
    static int64_t TimerInterval(float seconds);

    // Placement and showing.
    void Show();
    void Center();
    // Puts the frame's top-left corner at the screen point; no resize, no activation.
    void MoveTo(int32_t x, int32_t y);
    // The frame's top-left corner on the screen; (0, 0) without a native window.
    QV_Point FrameOrigin() const;
    void SetClientSize(int32_t width, int32_t height);
    void SetTitle(const char* title);
    // (0, 0, width - 1, height - 1); refreshes the stored client rectangle when the native one
    // is not empty.
    QV_Rect ClientRect();
    QV_Point MousePosition() const { return QV_Point(fLastMouseX, fLastMouseY); }
    // Destroys the native window and with it this object (after OnDestroy). Inside this
    // window's own message the destruction waits until the message is handled.
    void DestroyWindow();

    // Modal loop.
    int32_t RunModal();
    void EndModal(bool destroy, int32_t result);
    bool IsModalRunning() const { return fModalRunning; }

    // Clipboard.
    void CopyTextToClipboard(const char* utf8);
    // The image's 40-byte bitmap header followed by its rows as they lie in memory.
    void CopyImageToClipboard(const QV_PlatformImage& image);
    // Null unless text is on the clipboard; valid until the next call.
    const char* ClipboardText();

    // Applies the current cursor (never while "DisableCursors" is set).
    void UpdateCursor();
    void SetCursor(QV_Cursor* cursor) { fCursor = cursor; }
    QV_Cursor* Cursor() const { return fCursor; }
    void Lock() { fLock.Lock(); }
    // For workers, which must never wait on the interface without limit: true when the mutex
    // was taken within the milliseconds (then released with ReleaseLock).
    bool TryLockFor(int32_t milliseconds) { return fLock.TryLockFor(milliseconds); }
    // Releases the window's mutex once.
    void ReleaseLock() { fLock.Unlock(); }
    bool IsLockedByCurrentThread() const { return fLock.IsLockedByCurrentThread(); }
    // The framework code of a platform key number, 0 for keys that are characters.
    static int32_t KeyCode(int32_t platformKey);

    // Starts an internal drag: the next release over the top layer gives it Dropped (value).
    void SetDrag(intptr_t value);

    // The window procedure: one native event, handled under the window's mutex. Tests call it
    // with records they build.
    void WindowProcedure(const Platform::NativeEvent& event);

    // The window's input routing (the point in client coordinates).
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);
    void MouseMoved(int32_t modifiers, QV_Message* event, int32_t x, int32_t y);
    void MouseWheel(float distance, QV_Message* event, int32_t x, int32_t y);
    void MouseReleased(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);

    // A drawing context for copying the layer's image (the whole client area for null) to
    // the window; the caller deletes it right after use. Null without a native window.
    QV_DC* CreateDC(QV_Layer* layer);
    // The 32-bit client image (B, G, R, A) that the layers are copied into.
    const QV_BaseImage& ClientImage() const { return fClientImage; }
    // Its pixels, for the drawing contexts, which mark what they change (window coordinates).
    QV_PixelBuffer ClientPixels() const;
    void ClientChanged(const QV_Rect& rect);
    // Shows the part of the client image changed since the last time.
    void Present();
    // Whether any mouse button is down in the window.
    bool AnyButtonDown() const { return fLeftDown || fMiddleDown || fRightDown; }

    int32_t Kind() const { return fKind; }
    bool IsResizable() const { return fResizable; }
    QV_Wnd* Owner() const { return fOwner; }
    Platform::NativeWindow* NativeHandle() const { return fNativeWindow; }
    // The number that names this window in posted records; workers keep it instead of the
    // window, which may close before they are done. 0 without a native window.
    uint32_t NativeId() const;
    // Any thread: queues a record made on the heap for the window of that number. Its pointer
    // value "handler" names the receiver (a window, layer or view); without it the window
    // receives it. The record is deleted after dispatch, or undelivered when the window or the
    // handler has gone. False when it could not be queued: the record stays the caller's.
    static bool PostRecord(uint32_t windowId, QV_Message* record);
    // The window an event or a posted record names; null when it is gone.
    static QV_Wnd* FromNativeId(uint32_t id);
    // Whether the pointer names a framework window that still lives.
    static bool IsLiveWindow(const QV_Wnd* window);
    static int32_t CountWindows();
    // In the order the windows were made; null outside.
    static QV_Wnd* WindowAt(int32_t index);

    // The loop's share of the timers: milliseconds until the next tick is due (-1 without
    // timers) and sending every due tick.
    static int32_t MillisecondsUntilNextTick();
    static void SendDueTicks();

    // Registered by the text field that a modal loop focuses first, with the routine that
    // focuses it and selects all its text; null clears it.
    using FocusFieldRoutine = void (*)(void* field);
    static void SetFirstTextField(void* field, FocusFieldRoutine focus);
    // Installed by the text fields: receives what an input method composes in a window (UTF-8,
    // "" when the composition ends) and the cursor in it, in characters.
    using CompositionRoutine = void (*)(QV_Wnd* window, const char* text, int32_t cursor);
    static void SetCompositionRoutine(CompositionRoutine routine);

    // The location and shape keys: "<name>_location" and "<name>_shape" in the per-user
    // settings; empty names keep nothing.
    QV_String fLocationKeyName;
    QV_String fShapeKeyName;

protected:
    // The layer stack for subclasses: index 1 is the bottom.
    QV_Layer* fLayers[kMaxLayers + 1];
    int32_t fLayerCount;

private:
    struct TimerRecord;

    void CreateNative(const char* title, const QV_Rect& clientRect);
    void RestorePlacement();
    void PullOntoScreen();
    void SaveLocation();
    void ApplySizeLimits();
    void DestroyNow();
    void ReleaseFromOwner(QV_Message* event);
    void ReleaseSteps(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);
    static void RaiseModalWindowsOf(QV_Wnd* owner);
    void HandleNative(const Platform::NativeEvent& event, int32_t modifiers);
    void HandleMouse(const Platform::NativeEvent& event, int32_t modifiers);
    void HandleCharacter(int32_t character, int32_t modifiers);
    void ComposeText(const char* text, int32_t cursor);
    void HandleSize(int32_t width, int32_t height);
    void HandleClose();
    void HandleRecord(QV_Message* record);
    void RouteKey(int32_t key, int32_t modifiers, bool down);
    bool PressInsideLayer(QV_Layer* layer, int32_t x, int32_t y) const;
    void FreeTimers();
    TimerRecord* FindTimer(int32_t id) const;

    // Modal state.
    bool fModalDone;
    bool fDestroyAtEnd;
    bool fModalRunning;
    int32_t fModalResult;
    QV_Wnd* fOwner;
    bool fFirstShow;
    int32_t fKind;
    bool fResizable;
    Platform::NativeWindow* fNativeWindow;
    QV_Layer* fCapturedLayer;
    bool fMouseInClient;
    bool fLeftDown;
    bool fMiddleDown;
    bool fRightDown;
    bool fDoubleClickArmed;
    bool fInMouseDown;
    int32_t fLastMouseX;
    int32_t fLastMouseY;
    int32_t fLastPressX;
    int32_t fLastPressY;
    QV_Layer* fLastPressLayer;
    QV_StopWatch fPressWatch;
    int32_t fLastModifiers;
    QV_Rect fLastClientRect;
    QV_Cursor* fCursor;
    // Timer records, owned.
    QV_ArrayList fTimers;
    QV_String fClipboardText;
    bool fDragMark;
    intptr_t fDragValue;
    QV_Locker fLock;

    // How deep this window's procedure is nested, and a destruction asked for inside it.
    int32_t fProcedureDepth;
    bool fDestroyPending;
    QV_BaseImage fClientImage;
    // What changed in the client image since it was last shown.
    bool fClientDirty;
    QV_Rect fClientChanged;
};

// The pen pressure that every mouse event carries: the tablet's normal pressure / 1024, 0
// without a tablet.
extern float PenPressure;
