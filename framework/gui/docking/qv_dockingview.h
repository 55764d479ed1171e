// QV_DockingView: a panel that is docked in a layer of its owner window or floats in a tool
// window of its own, and moves between the two.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_rect.h"
#include "framework/gui/qv_view.h"

class QV_DockingWnd;
class QV_Layer;
class QV_Wnd;

// At most one of the floating window and the dock layer is set; neither while closed. The
// panel's messages go to the owner window wherever it sits. While docked it belongs to its dock
// layer like any view; otherwise to whoever made it: neither Close nor the floating window's
// end deletes it.
class QV_DockingView : public QV_View {
public:
    // The rectangle's top-left corner is where the floating window's client area goes; its size
    // is the panel's unless rememberSize is set and the settings hold "<name>_shape".
    QV_DockingView(const char* title, bool rememberSize, QV_Wnd* owner, const char* name, const QV_Rect& rect);
    // A floating panel takes its window with it.
    ~QV_DockingView() override;

    // To the owner window's HandleMessage; dropped without a live owner.
    void HandleMessage(QV_Message* message) override;
    // Called when the floating window ends other than by docking; the base does nothing.
    virtual void FloatingClosed();

    // Docked panels with a name write "<name>_shape" (width and height); floating ones nothing.
    void SaveShape();
    // Takes the panel out of its window or dock layer; it is not deleted.
    void Close();
    // Out of the dock layer (if any) into a new tool window at the floating rectangle.
    void Float();
    // Into the layer with the follow flags; a floating window is destroyed without telling
    // FloatingClosed.
    void Dock(QV_Layer* layer, int32_t followFlags);

    bool IsFloating() const { return fFloatingWindow != nullptr; }
    QV_DockingWnd* FloatingWindow() const { return fFloatingWindow; }
    QV_Layer* DockLayer() const { return fDockLayer; }

    QV_String fTitle;
    QV_Rect fFloatingRect;
    bool fRememberSize;
    int32_t fWindowKind;
    // Not owned.
    QV_Wnd* fOwner;
    QV_String fName;

private:
    friend class QV_DockingWnd;

    // Leaves the floating window's layer; the window forgets the panel.
    void LeaveFloatingWindow();

    QV_DockingWnd* fFloatingWindow;
    QV_Layer* fDockLayer;
};
