// PalettePanel: what the four docking palettes share: a docking panel of the main window that
// shows a document and tells the window when it closes.
#pragma once

#include <cstdint>

#include "framework/gui/docking/qv_dockingview.h"

class KavoDoc;
class KavoWnd;

class PalettePanel : public QV_DockingView {
public:
    // name keys the panel's shape and, with "_Docked", its docked state; a panel that does not
    // remember its size takes the rectangle's always.
    PalettePanel(const char* title, KavoWnd* mainWindow, const char* name, const QV_Rect& rect,
                 bool rememberSize = true);

    // 1006 (update from the document) and 1007 (the same after playback stopped) are the
    // panel's own; the rest goes to the main window.
    void HandleMessage(QV_Message* message) override;
    // The one docking hook of the palettes: the main window forgets the panel, stores its
    // "<name>_Docked" key as "FALSE" and deletes it.
    void FloatingClosed() override;

    virtual void SetDocument(KavoDoc* document);
    KavoDoc* Document() const { return fDocument; }

    // How many updates reached it.
    int32_t fUpdates = 0;

protected:
    KavoWnd* fMainWindow;
    KavoDoc* fDocument = nullptr;
};
