// QV_Wnd: creation and destruction, the layer stack and its drawing, the modal loop and routing.
#include "framework/gui/qv_wnd.h"

#include "framework/core/application/multitouch.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/records/deletemessage.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_cursor.h"
#include "framework/gui/qv_dc.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/shellstate.h"
#include "framework/gui/tabletcontext.h"
#include "platform/windows/platform_cursor.h"
#include "platform/windows/platform_events.h"
#include "platform/windows/platform_keyboard.h"
#include "platform/windows/platform_window.h"

// Ties each native top-level window to a QV_Wnd object, its stack of layers and a 32-bit client
// image that the layers are copied into. The native window carries a pointer to the object; events
// and posted records name a window by number, which is resolved through that pointer before
// WindowProcedure runs. gAllWindows is the shared list behind the liveness checks, and the
// destructor takes a window out of it before the native window goes. Drawing marks changed areas
// with ClientChanged and Present shows them. DestroyWindow waits while the window's own procedure
// is running.
float PenPressure = 0.0f;

namespace {

// The native handles of all live framework windows, in the order they were made.
QV_ArrayList gAllWindows;
// The field and the routine that focuses it are set and cleared together by SetFirstTextField;
// RunModal uses them just after showing the window.
void* gFirstTextField = nullptr;
QV_Wnd::FocusFieldRoutine gFocusFirstField = nullptr;
QV_Wnd::CompositionRoutine gCompositionRoutine = nullptr;
bool gEventsInstalled = false;

const int32_t kMinimumWidth = 64;
const int32_t kMinimumHeight = 8;
const int32_t kMaximumSize = 8192;

void DispatchWindowEvent(Platform::Event& event);

void InstallWindowEvents()
{
    // The handlers are static and serve all windows, so the first window made installs them and
    // later ones return here.
    if (gEventsInstalled)
        return;
    gEventsInstalled = true;
    QV_App::SetEventDispatcher(DispatchWindowEvent);
    QV_App::SetTimerHandlers(QV_Wnd::MillisecondsUntilNextTick, QV_Wnd::SendDueTicks);
}

void DispatchWindowEvent(Platform::Event& event)
{
    if (event.kind != Platform::EVENT_WINDOW)
        return;
    QV_Wnd* window = QV_Wnd::FromNativeId(event.native.window);
    if (window) {
        window->WindowProcedure(event.native);
        return;
    }
    // A record posted to a window that closed before it arrived is freed undelivered.
    if (event.native.kind == Platform::NATIVE_RECORD) {
        // The record was queued on the heap and no window is left to take it, so it is deleted
        // here. A multi-touch record also clears the pending flag, as its normal handling will not
        // take place.
        QV_Message* record = static_cast<QV_Message*>(event.native.record);
        if (record && IsMultiTouchEvent(*record))
            MultiTouchPending = false;
        DeleteMessage(record);
    }
}

int32_t RecordedKind(int32_t kind)
{
    if (kind == 1)
        return 0;
    if (kind == 6 || kind == 7)
        return 5;
    return kind;
}

} // namespace

QV_Wnd::QV_Wnd(int32_t kind, const char* title, bool resizable, QV_Wnd* owner, const QV_Rect& clientRect)
    : fLayerCount(0)
    , fModalDone(false)
    , fDestroyAtEnd(false)
    , fModalRunning(false)
    , fModalResult(0)
    , fOwner(owner)
    , fFirstShow(true)
    , fKind(RecordedKind(kind))
    , fResizable(resizable)
    , fNativeWindow(nullptr)
    , fCapturedLayer(nullptr)
    , fMouseInClient(true)
    , fLeftDown(false)
    , fMiddleDown(false)
    , fRightDown(false)
    , fDoubleClickArmed(false)
    , fInMouseDown(false)
    , fLastMouseX(0)
    , fLastMouseY(0)
    , fLastPressX(0)
    , fLastPressY(0)
    , fLastPressLayer(nullptr)
    , fLastModifiers(0)
    , fLastClientRect(clientRect)
    , fCursor(nullptr)
    , fDragMark(false)
    , fDragValue(0)
    , fProcedureDepth(0)
    , fDestroyPending(false)
    , fClientDirty(false)
{
    // Slot 0 stays null and unused; the stack counts from 1, which is why the array has kMaxLayers
    // + 1 entries.
    for (QV_Layer*& layer : fLayers)
        layer = nullptr;
    fTimers.SetCapacity(4);
    // Comes before the native window is made, so a dispatcher is in place for its first events.
    InstallWindowEvents();
    CreateNative(title, clientRect);
}

void QV_Wnd::CreateNative(const char* title, const QV_Rect& clientRect)
{
    Platform::NativeWindowSpec spec;
    switch (fKind) {
    case 3:
    case 4: spec.style = Platform::NATIVE_STYLE_BORDERLESS; break;
    case 5: spec.style = Platform::NATIVE_STYLE_UTILITY; break;
    default: spec.style = Platform::NATIVE_STYLE_DECORATED; break;
    }
    spec.resizable = fResizable;
    // Main and document windows get a task bar entry, and so does a modal dialog without an owner,
    // which would otherwise have no entry to be found by.
    spec.inTaskBar = fKind == 0 || (fKind == 2 && !fOwner);
    spec.owner = fOwner ? fOwner->fNativeWindow : nullptr;
    spec.title = title;
    spec.x = clientRect.left;
    spec.y = clientRect.top;
    // Corners are inclusive: left 100 and right 739 make a width of 640.
    spec.width = clientRect.right - clientRect.left + 1;
    spec.height = clientRect.bottom - clientRect.top + 1;
    fNativeWindow = Platform::CreateNativeWindow(spec);
    // These sizes stand when no native window could be made. At least one pixel each way keeps the
    // client image from being asked for with an empty size.
    int32_t width = spec.width > 0 ? spec.width : 1;
    int32_t height = spec.height > 0 ? spec.height : 1;
    if (fNativeWindow) {
        Platform::SetNativeWindowData(fNativeWindow, this);
        gAllWindows.Add(fNativeWindow);
        // The client area actually obtained replaces the requested one, so the image and the
        // stored rectangle match the real window.
        Platform::NativeClientSize(fNativeWindow, &width, &height);
        // Runs inside the constructor, where a virtual call reaches this class's own MinMaxSize: a
        // subclass override has no effect on the limits set here.
        ApplySizeLimits();
    }
    OpenTabletContext(this);
    // The rectangle passed in was in screen coordinates; from here on the stored one starts at (0,
    // 0).
    fLastClientRect = QV_Rect(0, 0, width - 1, height - 1);
    if (fClientImage.Allocate(width, height, 32) == 0) {
        QV_PixelBuffer pixels;
        fClientImage.GetPixelBuffer(pixels);
        FillImage(pixels, rgb_color { 0, 0, 0, 255 });
    }
}

QV_Wnd::~QV_Wnd()
{
    CloseTabletContext(this);
    FreeTimers();
    // Layers go from the top down. Each slot is emptied before Detach, so code that runs during it
    // gets null from LayerAt for this layer, while the layer can still reach its window. Popups
    // are detached but not deleted, because their opener owns them.
    for (int32_t i = fLayerCount; i >= 1; --i) {
        QV_Layer* layer = fLayers[i];
        fLayers[i] = nullptr;
        layer->Detach();
        layer->fWindow = nullptr;
        if (!layer->IsPopup())
            delete layer;
    }
    fLayerCount = 0;
    fCapturedLayer = nullptr;
    // Has to happen while the native window still exists, since its placement is lost once it is
    // destroyed below.
    SaveLocation();
    if (fNativeWindow) {
        // Once the window is off the list and its data pointer is null, IsLiveWindow and
        // FromNativeId no longer find this object, even if destroying the native window causes
        // further events.
        gAllWindows.Remove(fNativeWindow);
        Platform::SetNativeWindowData(fNativeWindow, nullptr);
    }
    if (MainWindow == this)
        MainWindow = nullptr;
    Platform::DestroyNativeWindow(fNativeWindow);
    fNativeWindow = nullptr;
}

void QV_Wnd::HandleMessage(QV_Message* message)
{
    // The owner may have closed already, so it is looked up among the live windows before it is
    // used. Messages climb the chain of owners until a window without a live one passes them to
    // the application.
    if (fOwner && IsLiveWindow(fOwner)) {
        fOwner->HandleMessage(message);
        return;
    }
    if (!gApp)
        return;
    gApp->Lock();
    gApp->HandleMessage(message);
    gApp->Unlock();
}

void QV_Wnd::Startup()
{
}

bool QV_Wnd::CanClose()
{
    // Starts at 2 because the bottom layer is not asked.
    for (int32_t i = 2; i <= fLayerCount; ++i) {
        if (fLayers[i]->BlocksClose())
            return false;
    }
    return !fModalRunning;
}

void QV_Wnd::OnDestroy()
{
}

void QV_Wnd::MinMaxSize(QV_Point& minimum, QV_Point& maximum)
{
    minimum = QV_Point(kMinimumWidth, kMinimumHeight);
    maximum = QV_Point(kMaximumSize, kMaximumSize);
}

void QV_Wnd::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    const int32_t dx = newWidth - oldWidth;
    const int32_t dy = newHeight - oldHeight;
    for (int32_t i = 1; i <= fLayerCount; ++i) {
        QV_Layer* layer = fLayers[i];
        const int32_t flags = layer->fFollowFlags;
        QV_Rect frame = layer->fFrame;
        // Following both edges stretches the layer, following the right edge alone moves it, and
        // otherwise it stays. If the window grows from 640 to 700, a frame from 10 to 629 becomes
        // 10 to 689 when stretched, while one from 500 to 629 moves to 560 to 689. Height works
        // the same way.
        if ((flags & FOLLOW_LEFT) && (flags & FOLLOW_RIGHT)) {
            frame.right += dx;
        } else if (flags & FOLLOW_RIGHT) {
            frame.left += dx;
            frame.right += dx;
        }
        if ((flags & FOLLOW_TOP) && (flags & FOLLOW_BOTTOM)) {
            frame.bottom += dy;
        } else if (flags & FOLLOW_BOTTOM) {
            frame.top += dy;
            frame.bottom += dy;
        }
        const int32_t oldLayerWidth = layer->Width();
        const int32_t oldLayerHeight = layer->Height();
        const int32_t width = frame.right - frame.left + 1;
        const int32_t height = frame.bottom - frame.top + 1;
        // The layer is told of the change before its frame is replaced, so during this call fFrame
        // still holds the old rectangle and the new size is known from the arguments.
        layer->Resized(oldLayerWidth, oldLayerHeight, width, height);
        // The whole client area is drawn once at the end, so the layer is placed and sized
        // here without drawing each step.
        layer->fFrame = frame;
        // A layer that merely moved keeps its back image; a new size needs a new one before the
        // views are rendered.
        if (width != oldLayerWidth || height != oldLayerHeight)
            layer->AllocateBackImage();
        layer->RenderViews();
    }
    RedrawRect(QV_Rect(0, 0, newWidth - 1, newHeight - 1));
}

void QV_Wnd::FitToLayer()
{
    if (fLayerCount != 1)
        return;
    QV_Layer* layer = fLayers[1];
    layer->FitToViews();
    SetClientSize(layer->Width(), layer->Height());
}

void QV_Wnd::DropFile(const char* path, int32_t x, int32_t y, int32_t modifiers)
{
    fLastModifiers = modifiers;
    // Searches from the top layer down, so a layer that covers others takes the file even if it
    // has no use for it. The point is made relative to that layer. A drop outside all layers is
    // ignored.
    for (int32_t i = fLayerCount; i >= 1; --i) {
        QV_Layer* layer = fLayers[i];
        if (layer->fFrame.Contains(QV_Point(x, y))) {
            layer->FileDropped(path, x - layer->fFrame.left, y - layer->fFrame.top, modifiers);
            return;
        }
    }
}

void QV_Wnd::Activated()
{
}

void QV_Wnd::AddLayer(QV_Layer* layer)
{
    if (!layer || fLayerCount >= kMaxLayers)
        return;
    // The window pointer and the place in the stack are set before Attach, so views that need a
    // window while attaching can find one. A layer that was refused above has not been touched and
    // remains the caller's.
    layer->fWindow = this;
    fLayers[++fLayerCount] = layer;
    layer->Attach();
    QV_Rect bounds = layer->Bounds();
    layer->RedrawRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

void QV_Wnd::RemoveLayer(QV_Layer* layer)
{
    // Cleared before anything else, so later mouse input is not routed to a layer that has left.
    if (fCapturedLayer == layer)
        fCapturedLayer = nullptr;
    for (int32_t i = 1; i <= fLayerCount; ++i) {
        if (fLayers[i] != layer)
            continue;
        // Closes the gap: removing layer 2 of 3 moves the third into slot 2, empties slot 3 and
        // leaves a count of 2. The layer is not deleted; after the call it belongs to the caller.
        for (int32_t j = i; j < fLayerCount; ++j)
            fLayers[j] = fLayers[j + 1];
        fLayers[fLayerCount--] = nullptr;
        layer->Detach();
        layer->fWindow = nullptr;
        // The layer is already off the stack, so the ones that remain repaint the area it covered.
        RedrawRect(layer->fFrame);
        return;
    }
}

void QV_Wnd::RedrawRect(const QV_Rect& rect)
{
    for (int32_t i = 1; i <= fLayerCount; ++i) {
        QV_Layer* layer = fLayers[i];
        QV_Rect part = rect;
        if (!part.Intersect(layer->fFrame))
            continue;
        const int32_t left = layer->fFrame.left;
        const int32_t top = layer->fFrame.top;
        // The part was cut in window coordinates and is shifted into the layer's own. For a layer
        // at left 100, a part starting at 130 becomes 30.
        layer->RedrawRect(part.left - left, part.top - top, part.right - left, part.bottom - top);
    }
}

QV_Layer* QV_Wnd::LayerAt(int32_t index) const
{
    if (index < 1 || index > fLayerCount)
        return nullptr;
    return fLayers[index];
}

QV_DC* QV_Wnd::CreateDC(QV_Layer* layer)
{
    return fNativeWindow ? new QV_DC(this, layer) : nullptr;
}

QV_PixelBuffer QV_Wnd::ClientPixels() const
{
    QV_PixelBuffer pixels;
    fClientImage.GetPixelBuffer(pixels);
    return pixels;
}

void QV_Wnd::ClientChanged(const QV_Rect& rect)
{
    // Changes are gathered into one rectangle around all of them, so two distant changes also
    // present the area between. fClientChanged is meaningful only while fClientDirty is set;
    // otherwise it holds an old area and is replaced.
    if (fClientDirty) {
        fClientChanged.Union(rect);
    } else {
        fClientChanged = rect;
        fClientDirty = true;
    }
}

void QV_Wnd::Present()
{
    // Without a native window the mark stays set, and changes go on being gathered.
    if (!fClientDirty || !fNativeWindow)
        return;
    fClientDirty = false;
    QV_PixelBuffer client;
    if (fClientImage.GetPixelBuffer(client) == 0)
        Platform::PresentNativeWindow(fNativeWindow, client.pixels, client.width, client.height, client.rowBytes,
                                      fClientChanged.left, fClientChanged.top, fClientChanged.right,
                                      fClientChanged.bottom);
}

void QV_Wnd::ApplySizeLimits()
{
    QV_Point minimum, maximum;
    MinMaxSize(minimum, maximum);
    Platform::SetNativeSizeLimits(fNativeWindow, minimum.x, minimum.y, maximum.x, maximum.y);
}

void QV_Wnd::SetTitle(const char* title)
{
    Platform::SetNativeWindowTitle(fNativeWindow, title);
}

void QV_Wnd::DestroyWindow()
{
    // The procedure's calls still on the stack use this object, so deleting it now would leave
    // them with freed memory. The request is kept in fDestroyPending instead.
    if (fProcedureDepth > 0) {
        fDestroyPending = true;
        return;
    }
    DestroyNow();
}

void QV_Wnd::DestroyNow()
{
    // Owned windows go first, as native owned windows do; one busy with its own message goes
    // when that message is done, and no longer reaches this window meanwhile.
    for (int32_t i = CountWindows() - 1; i >= 0; --i) {
        QV_Wnd* window = WindowAt(i);
        if (!window || window == this || window->fOwner != this)
            continue;
        if (window->fProcedureDepth > 0)
            window->fOwner = nullptr;
        window->DestroyWindow();
    }
    // Called here and not from the destructor, where a subclass override could no longer be
    // reached.
    OnDestroy();
    // The object must have been made with new, and callers may not touch it after DestroyWindow
    // returns unless the destruction was put off.
    delete this;
}

int32_t QV_Wnd::RunModal()
{
    // Without a native window (no display) nothing could end the loop, and the window is in
    // no list that would delete it later: it goes now, as if cancelled.
    if (!fNativeWindow) {
        DestroyWindow();
        return kModalCancelled;
    }
    fModalRunning = true;
    fModalDone = false;
    fDestroyAtEnd = true;
    fModalResult = 0;
    // Kept in a local because this object may be deleted during the loop, and the owner has to be
    // restored even then.
    QV_Wnd* owner = fOwner;
    bool ownerReleased = false;
    if (owner) {
        Platform::SetNativeWindowEnabled(owner->fNativeWindow, false);
        // Gives up the owner's mutex while the loop runs, so other threads can take it. The result
        // tells whether there was a lock to take back afterwards.
        ownerReleased = owner->fLock.Unlock();
    }
    Show();
    if (gFirstTextField && gFocusFirstField)
        gFocusFirstField(gFirstTextField);
    // The window may be destroyed by others while its loop runs; it is then cancelled.
    int32_t result = kModalCancelled;
    // The liveness test comes first: it looks for the pointer in the window list without reading
    // the object, so fModalDone is not read from a deleted window.
    while (IsLiveWindow(this) && !fModalDone) {
        const int step = QV_App::ProcessEvent();
        if (step == 0) {
            // The quit message belongs to the outer loop too: put it back for it.
            Platform::PostQuit(0);
            break;
        }
        if (step < 0)
            break;
    }
    const bool alive = IsLiveWindow(this);
    if (owner && IsLiveWindow(owner)) {
        if (ownerReleased)
            owner->Lock();
        Platform::SetNativeWindowEnabled(owner->fNativeWindow, true);
        Platform::RaiseNativeWindow(owner->fNativeWindow);
    }
    // After this point members are used again, so a window destroyed during its loop has to leave
    // here with kModalCancelled.
    if (!alive)
        return result;
    fModalRunning = false;
    // Copied before the window may be deleted. If a quit ended the loop without EndModal, this is
    // the 0 set at the start.
    result = fModalResult;
    if (fDestroyAtEnd)
        DestroyWindow();
    else
        Platform::RaiseNativeWindow(fNativeWindow);
    return result;
}

void QV_Wnd::EndModal(bool destroy, int32_t result)
{
    // Just stores the outcome; RunModal leaves its loop when it next tests fModalDone, and
    // destroys the window itself if asked. With destroy false the window stays and is raised
    // again.
    fModalResult = result;
    fDestroyAtEnd = destroy;
    fModalDone = true;
    // Wakes the loop, which may be waiting for an event.
    Platform::NativeEvent wake;
    wake.kind = Platform::NATIVE_WAKE;
    wake.window = Platform::NativeWindowId(fNativeWindow);
    Platform::InjectNativeEvent(wake);
}

void QV_Wnd::UpdateCursor()
{
    if (DisableCursors)
        return;
    Platform::ShowCursor(fCursor ? fCursor->fHandle : nullptr);
}

int32_t QV_Wnd::KeyCode(int32_t platformKey)
{
    return Platform::FrameworkKeyCode(platformKey);
}

void QV_Wnd::SetDrag(intptr_t value)
{
    // A separate mark is kept, so a drag whose value is 0 still counts as a drag.
    fDragMark = true;
    fDragValue = value;
}

uint32_t QV_Wnd::NativeId() const
{
    return Platform::NativeWindowId(fNativeWindow);
}

bool QV_Wnd::PostRecord(uint32_t windowId, QV_Message* record)
{
    return windowId != 0 && Platform::PostRecord(record, windowId);
}

QV_Wnd* QV_Wnd::FromNativeId(uint32_t id)
{
    Platform::NativeWindow* native = Platform::NativeWindowFromId(id);
    // Gives null for a window being destroyed, whose data pointer the destructor has already
    // cleared.
    return native ? static_cast<QV_Wnd*>(Platform::NativeWindowData(native)) : nullptr;
}

bool QV_Wnd::IsLiveWindow(const QV_Wnd* window)
{
    if (!window)
        return false;
    // The pointer is compared and never followed, so callers may pass one whose window has been
    // deleted.
    for (int32_t i = 0; i < gAllWindows.CountItems(); ++i) {
        if (Platform::NativeWindowData(static_cast<Platform::NativeWindow*>(gAllWindows.ItemAt(i))) == window)
            return true;
    }
    return false;
}

void QV_Wnd::RaiseModalWindowsOf(QV_Wnd* owner)
{
    // Goes in creation order, so of several modal windows with the same owner the newest is raised
    // last.
    for (int32_t i = 0; i < gAllWindows.CountItems(); ++i) {
        Platform::NativeWindow* native = static_cast<Platform::NativeWindow*>(gAllWindows.ItemAt(i));
        QV_Wnd* window = static_cast<QV_Wnd*>(Platform::NativeWindowData(native));
        if (window && window->fOwner == owner && window->fModalRunning)
            Platform::RaiseNativeWindow(native);
    }
}

int32_t QV_Wnd::CountWindows()
{
    return gAllWindows.CountItems();
}

QV_Wnd* QV_Wnd::WindowAt(int32_t index)
{
    // Counts from 0, unlike LayerAt, which counts from 1.
    if (index < 0 || index >= gAllWindows.CountItems())
        return nullptr;
    return static_cast<QV_Wnd*>(Platform::NativeWindowData(static_cast<Platform::NativeWindow*>(gAllWindows.ItemAt(index))));
}

void QV_Wnd::SetFirstTextField(void* field, FocusFieldRoutine focus)
{
    gFirstTextField = field;
    gFocusFirstField = field ? focus : nullptr;
}

void QV_Wnd::SetCompositionRoutine(CompositionRoutine routine)
{
    gCompositionRoutine = routine;
}

void QV_Wnd::ComposeText(const char* text, int32_t cursor)
{
    // Until a text field has installed the routine, composed text is dropped.
    if (gCompositionRoutine)
        gCompositionRoutine(this, text, cursor);
}
