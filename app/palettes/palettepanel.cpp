// PalettePanel: the docking panel base of the palettes.
#include "app/palettes/palettepanel.h"

#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"

PalettePanel::PalettePanel(const char* title, KavoWnd* mainWindow, const char* name, const QV_Rect& rect,
                           bool rememberSize)
    : QV_DockingView(title, rememberSize, mainWindow, name, rect)
    , fMainWindow(mainWindow)
{
}

void PalettePanel::HandleMessage(QV_Message* message)
{
    if (message && (message->fWhat == 1006 || message->fWhat == 1007)) {
        ++fUpdates;
        return;
    }
    QV_DockingView::HandleMessage(message);
}

void PalettePanel::FloatingClosed()
{
    // The window may delete the panel here: nothing of it is touched afterwards.
    if (fMainWindow && QV_Wnd::IsLiveWindow(fMainWindow))
        fMainWindow->WindowClosed(this);
}

void PalettePanel::SetDocument(KavoDoc* document)
{
    fDocument = document;
}
