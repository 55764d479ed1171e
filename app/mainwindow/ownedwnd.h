// OwnedWnd: a window the main window opens and forgets again when it closes.
#pragma once

#include "framework/gui/qv_wnd.h"

class KavoDoc;
class KavoWnd;

class OwnedWnd : public QV_Wnd {
public:
    // A palette window (kind 5) of the given client size, centred on the screen, shown.
    OwnedWnd(KavoWnd* mainWindow, const char* title, int32_t width, int32_t height);
    // A window of that kind at the client rectangle given in screen coordinates, shown unless
    // the subclass shows it itself once it is built (the first Show runs Startup).
    OwnedWnd(int32_t kind, KavoWnd* mainWindow, const char* title, const QV_Rect& clientRect, bool show = true);

    // Tells the main window, which forgets it.
    void OnDestroy() override;
    // 1006 (update from the document) is its own; the rest goes to the main window.
    void HandleMessage(QV_Message* message) override;

    virtual void SetDocument(KavoDoc* document) { fDocument = document; }
    KavoDoc* Document() const { return fDocument; }

    int32_t fUpdates = 0;

protected:
    KavoWnd* fMainWindow;
    KavoDoc* fDocument = nullptr;
};
