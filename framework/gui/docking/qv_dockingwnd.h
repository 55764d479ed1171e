// QV_DockingWnd: the small tool window that carries a floating docking panel.
#pragma once

#include <cstdint>

#include "framework/gui/qv_wnd.h"

class QV_DockingView;

class QV_DockingWnd : public QV_Wnd {
public:
    // panel is not owned.
    QV_DockingWnd(int32_t kind, const char* title, bool resizable, QV_Wnd* owner, QV_DockingView* panel,
                  const QV_Rect& clientRect);

    // Hides the window; a panel still in it leaves it (the layers go with the window, the panel
    // does not) and is told through FloatingClosed.
    void OnDestroy() override;
    // With a focus view in the panel's layer and an owner: Return goes to the owner window and
    // Escape drops the focus; everything else goes the usual way.
    void KeyDown(int32_t key, int32_t modifiers) override;

    // Null once the panel has left.
    QV_DockingView* fPanel;
};
