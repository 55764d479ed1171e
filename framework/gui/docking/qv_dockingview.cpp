// QV_DockingView: the panel's size from the settings, its messages to the owner, and the moves
// between its dock layer and its floating window.
#include "framework/gui/docking/qv_dockingview.h"

#include <cstdio>

#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/docking/qv_dockingwnd.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/tabbinglayer.h"

namespace {

// Moves a panel between a dock layer and a floating tool window, and keeps its size in the user
// settings. Float and Dock first detach the panel from where it sits, then attach it to the new
// place; Close only detaches. Whenever a floating window is ended from here, LeaveFloatingWindow
// runs before DestroyWindow, so that the window no longer holds the panel when its layers are
// deleted. The size written by SaveShape is read back by the constructor under the same key.
const int32_t kAllSides = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
// Palettes float in tool windows.
const int32_t kFloatingWindowKind = 5;

QV_String ShapeKey(const QV_String& name)
{
    return name + "_shape";
}

// A stored size of two positive integers; anything else counts as none.
bool ReadStoredSize(const QV_String& name, int32_t* width, int32_t* height)
{
    const char* text = nullptr;
    if (!gApp || !gApp->fUserSettings.GetString(ShapeKey(name).Buffer(), text) || !text)
        return false;
    long first = 0, second = 0;
    // "300 200" passes; "300" alone or "0 200" does not. The outputs are written only after every
    // test, so the caller's default size survives a refusal. The upper bound guards the casts
    // where long is wider than 32 bits.
    if (std::sscanf(text, "%ld %ld", &first, &second) != 2 || first <= 0 || second <= 0 || first > INT32_MAX ||
        second > INT32_MAX)
        return false;
    *width = static_cast<int32_t>(first);
    *height = static_cast<int32_t>(second);
    return true;
}

// The layer shows its views again after a panel came or went.
void RedrawLayer(QV_Layer* layer)
{
    layer->RenderViews();
    layer->InvalidateAll();
}

} // namespace

QV_DockingView::QV_DockingView(const char* title, bool rememberSize, QV_Wnd* owner, const char* name,
                               const QV_Rect& rect)
    : QV_View(kAllSides)
    , fFloatingRect(rect)
    , fRememberSize(rememberSize)
    , fWindowKind(kFloatingWindowKind)
    , fOwner(owner)
    , fFloatingWindow(nullptr)
    , fDockLayer(nullptr)
{
    fTitle.Set(title ? title : "");
    fName.Set(name ? name : "");
    MoveTo(0, 0);
    // Rectangle edges are inclusive: left 10 and right 209 make a width of 200.
    int32_t width = rect.right - rect.left + 1;
    int32_t height = rect.bottom - rect.top + 1;
    if (fRememberSize && !fName.IsEmpty())
        ReadStoredSize(fName, &width, &height);
    SetSize(width, height);
}

QV_DockingView::~QV_DockingView()
{
    if (fFloatingWindow) {
        // Kept in a local because LeaveFloatingWindow clears the member. It also clears the
        // window's fPanel, so the window's OnDestroy does not call back into a panel being
        // destroyed.
        QV_DockingWnd* window = fFloatingWindow;
        LeaveFloatingWindow();
        window->DestroyWindow();
    }
}

void QV_DockingView::HandleMessage(QV_Message* message)
{
    // The owner may have gone before the panel, so the pointer is checked against the live windows
    // before use.
    if (fOwner && QV_Wnd::IsLiveWindow(fOwner))
        fOwner->HandleMessage(message);
}

void QV_DockingView::FloatingClosed()
{
}

void QV_DockingView::SaveShape()
{
    if (fFloatingWindow || fName.IsEmpty() || !gApp)
        return;
    // Two 32-bit numbers take at most 11 characters each, so with the space and the terminator 24
    // bytes are enough.
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", static_cast<int>(Width()), static_cast<int>(Height()));
    gApp->fUserSettings.Set(ShapeKey(fName).Buffer(), text);
}

void QV_DockingView::Close()
{
    if (fFloatingWindow) {
        QV_DockingWnd* window = fFloatingWindow;
        // The panel leaves first: the window deletes its layers, and the panel is not its own.
        LeaveFloatingWindow();
        window->DestroyWindow();
        // Called here because the window has already forgotten the panel, and its OnDestroy
        // therefore skips this call.
        FloatingClosed();
    } else if (fDockLayer) {
        QV_Layer* layer = fDockLayer;
        fDockLayer = nullptr;
        layer->RemoveView(this);
    }
}

void QV_DockingView::Float()
{
    // A second window would leave the first one holding the panel.
    if (fFloatingWindow)
        return;
    if (fDockLayer) {
        QV_Layer* layer = fDockLayer;
        fDockLayer = nullptr;
        layer->PanelUndocked(this);
        layer->RemoveView(this);
        RedrawLayer(layer);
    }
    SetFollowFlags(kAllSides);
    TabbingLayer* layer = new TabbingLayer(kAllSides);
    MoveTo(0, 0);
    layer->Resize(Height(), Width());
    layer->AddView(this);

    // Only the corner of fFloatingRect is used; the size is the panel's current one, so a panel
    // resized while docked floats at that size. The -1 keeps the edges inclusive.
    const QV_Rect client(fFloatingRect.left, fFloatingRect.top, fFloatingRect.left + Width() - 1,
                         fFloatingRect.top + Height() - 1);
    // fRememberSize is also passed as the window's resizable flag.
    QV_DockingWnd* window = new QV_DockingWnd(fWindowKind, fTitle.Buffer(), fRememberSize, fOwner, this, client);
    fFloatingWindow = window;
    window->AddLayer(layer);
    window->fLocationKeyName = fName;
    if (fRememberSize)
        window->fShapeKeyName = fName;
    window->Show();
}

void QV_DockingView::Dock(QV_Layer* layer, int32_t followFlags)
{
    if (!layer)
        return;
    // Detaching before destroying keeps OnDestroy from reporting the move as a close.
    if (fFloatingWindow) {
        QV_DockingWnd* window = fFloatingWindow;
        LeaveFloatingWindow();
        window->DestroyWindow();
    }
    if (fDockLayer) {
        // A view lives in one layer only.
        QV_Layer* old = fDockLayer;
        fDockLayer = nullptr;
        old->PanelUndocked(this);
        old->RemoveView(this);
        // When docking again into the same layer, the redraw at the end covers it.
        if (old != layer)
            RedrawLayer(old);
    }
    SetFollowFlags(followFlags);
    layer->AddView(this);
    // Set before PanelDocked, so the layer is told about a panel that already names it as its dock
    // layer.
    fDockLayer = layer;
    layer->PanelDocked(this);
    RedrawLayer(layer);
}

void QV_DockingView::LeaveFloatingWindow()
{
    if (!fFloatingWindow)
        return;
    if (QV_Layer* layer = Layer())
        layer->RemoveView(this);
    // Both links are cut together. OnDestroy takes a null fPanel to mean that the panel has
    // already left.
    fFloatingWindow->fPanel = nullptr;
    fFloatingWindow = nullptr;
}
