// GenericProgress: a progress panel put on a window as a layer while a long operation runs.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_layer.h"

class QV_ProgressBar;
class QV_Wnd;

// A label above a bar, 400 x 72, centred on the window's client area (not clamped). The caller
// pushes it onto the window (QV_Wnd::AddLayer); the last SetProgress call, done, takes it off
// and deletes it.
class GenericProgress : public QV_Layer {
public:
    // The text is already localised. The new panel is the current one.
    GenericProgress(const char* text, QV_Wnd* window);
    ~GenericProgress() override;

    void RenderViews() override;

    // The long operations' progress callback: moves the current panel's bar; done takes the
    // panel off its window and deletes it (a panel in no window is left alone). Each call lets
    // one waiting repaint or size change through; input is dropped and posted records and
    // timers wait, so nothing can close what the operation is filling.
    static void SetProgress(bool done, float fraction);
    // The panel SetProgress moves; null when none is shown.
    static GenericProgress* Current();

    const QV_String& Title() const;
    QV_ProgressBar* Bar() const { return fBar; }

private:
    QV_ProgressBar* fBar;
};
