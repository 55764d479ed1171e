// QV_DockingWnd: the floating panel's window; its end lets the panel go, and Return and Escape
// in the panel's fields act for the owner.
#include "framework/gui/docking/qv_dockingwnd.h"

#include "framework/gui/docking/qv_dockingview.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_layer.h"
#include "platform/windows/platform_window.h"

QV_DockingWnd::QV_DockingWnd(int32_t kind, const char* title, bool resizable, QV_Wnd* owner, QV_DockingView* panel,
                             const QV_Rect& clientRect)
    : QV_Wnd(kind, title, resizable, owner, clientRect)
    , fPanel(panel)
{
}

void QV_DockingWnd::OnDestroy()
{
    Platform::HideNativeWindow(NativeHandle());
    if (!fPanel)
        return;
    // The window deletes its layers next; the panel belongs to whoever made it.
    QV_DockingView* panel = fPanel;
    panel->LeaveFloatingWindow();
    panel->FloatingClosed();
}

void QV_DockingWnd::KeyDown(int32_t key, int32_t modifiers)
{
    QV_Layer* layer = fPanel ? fPanel->Layer() : nullptr;
    QV_Wnd* owner = Owner();
    if (layer && layer->FocusView() && owner && IsLiveWindow(owner)) {
        if (key == KEY_RETURN) {
            owner->KeyDown(key, modifiers);
            return;
        }
        if (key == KEY_ESCAPE) {
            layer->SetFocusView(nullptr);
            return;
        }
    }
    QV_Wnd::KeyDown(key, modifiers);
}
