// SS_Gradient2Dlog: the editor of the gradient fill, with its bar of colour stops.
#pragma once

#include <cstdint>

#include "app/styledlog.h"
#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/values/qv_rect.h"
#include "lib_kavo/styles/ss_gradient2.h"

class QV_CheckBox;
class QV_ColorSwatch;
class QV_PadView;
class QV_PopupMenu;

// The kind in a popup menu, the transparency switch, the colour of the selected stops in a
// swatch, and the bar: the gradient over a checkerboard with a marker below it for every stop.
// In the strip of markers a press picks a stop and drags it, a press beside every marker adds a
// stop with the colour the gradient has there, Alt on a stop duplicates it, and a second press
// on the same stop within a second opens the colour picker. Backspace or Delete removes the
// first selected stop while more than two remain.
//
// Stops are edited at the frame of the first stop's channels, which the constructor puts at
// the frame of the document's current layer.
class SS_Gradient2Dlog : public StyleDlog {
public:
    // Commands of the kind menu (8000 + kind) and the swatch's colour message.
    enum { MSG_KIND_LINEAR = 8000, MSG_KIND_RADIAL, MSG_KIND_REFLECTED, MSG_KIND_ANGLE, MSG_STOP_COLOR };
    static constexpr int32_t kBarWidth = 256;
    static constexpr int32_t kBarHeight = 24;
    static constexpr int32_t kPopupWidth = 128;
    // A marker is hit this many pixels to either side; the strip reaches as far past the bar.
    static constexpr int32_t kMarkerReach = 5;
    static constexpr float kDoublePressSeconds = 1.0f;

    // effect is not owned; it receives the copy on OK.
    SS_Gradient2Dlog(SS_Gradient2* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                     QV_Wnd* parentWnd, KavoDoc* document);

    void HandleMessage(QV_Message* message) override;
    // The dialog and the preview, then the bar.
    void RenderViews() override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void KeyDown(int32_t key, int32_t modifiers) override;

    void AddControls(QV_LayoutView* layout) override;
    // The kind, then the rows of fFieldRows.
    void UpdateWidgets(bool toValues) override;
    void ApplyToStyle() override;

    // The bar in layer coordinates; empty before the views are built.
    QV_Rect BarRect() const;
    // The x of a stop's marker, and the position under an x, both clamped to the bar.
    int32_t MarkerX(float position) const;
    float PositionAt(int32_t x) const;
    // The first stop whose marker lies within reach of x; -1 for none.
    int32_t StopUnder(int32_t x) const;
    // Draws the bar and its markers into the back image.
    void DrawBar();

    // Not owned.
    SS_Gradient2* fEffect;
    SS_Gradient2 fWorkCopy;
    // Index of the stop being dragged, -1 for none.
    int32_t fDragStop;
    // The stop the previous press picked, -1 for none, and how many presses in a row picked
    // it; the watch runs from the first of them.
    int32_t fLastPressedStop;
    int32_t fPressCount;
    QV_StopWatch fPressTimer;
    // Owned by the layout; null until the views are built.
    QV_PopupMenu* fKindPopup = nullptr;
    QV_CheckBox* fTransparencyBox = nullptr;
    QV_ColorSwatch* fColorSwatch = nullptr;
    QV_PadView* fBar = nullptr;

private:
    // The frame new and changed keys go to: that of the first stop's channels.
    int32_t StopFrame() const;
    // A new stop keyed at the stops' frame, sorted in, selected, dragged and shown in the swatch.
    void AddDraggedStop(float position, rgb_color color);
    void SelectOnly(SS_Gradient2::ColorStop* stop);
    int32_t IndexOf(const SS_Gradient2::ColorStop* stop) const;
    // The bar drawn again, the whole layer shown, and the preview redrawn through 10200.
    void StopsChanged(bool preview);
};
