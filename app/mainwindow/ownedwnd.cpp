// OwnedWnd: the windows of the main window that report their closing.
#include "app/mainwindow/ownedwnd.h"

#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"

// Creates windows owned by the main window and keeps that owner in fMainWindow, through which
// OnDestroy reports the closing.
OwnedWnd::OwnedWnd(KavoWnd* mainWindow, const char* title, int32_t width, int32_t height)
    : QV_Wnd(5, title, true, mainWindow, QV_Rect(0, 0, width - 1, height - 1))
    , fMainWindow(mainWindow)
{
    Center();
    Show();
}

OwnedWnd::OwnedWnd(int32_t kind, KavoWnd* mainWindow, const char* title, const QV_Rect& clientRect, bool show)
    : QV_Wnd(kind, title, true, mainWindow, clientRect)
    , fMainWindow(mainWindow)
{
    if (show)
        Show();
}

void OwnedWnd::OnDestroy()
{
    // The stored pointer does not show whether the main window still exists, so it is checked
    // against the live windows before use.
    if (fMainWindow && IsLiveWindow(fMainWindow))
        fMainWindow->WindowClosed(this);
}

void OwnedWnd::HandleMessage(QV_Message* message)
{
    // The update is only counted here; a subclass with something to refresh overrides this, as
    // ActionWnd does.
    if (message && message->fWhat == 1006) {
        ++fUpdates;
        return;
    }
    QV_Wnd::HandleMessage(message);
}
