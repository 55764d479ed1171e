// QV_BaseWidget: the view every widget derives from: a font, a cached copy of what lies under
// it, one Draw for its look, and a target that receives its messages.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/qv_view.h"

class QV_Font;
class QV_Graphics;

// A widget redraws itself at any time without its parents: Render keeps a copy of the layer's
// pixels under it (taken after the layer drew its background and before the widget draws), and
// every paint puts that copy back before Draw. Widgets report user actions with SendWhat,
// which reaches fTarget when it is set, else travels up the view chain.
class QV_BaseWidget : public QV_View {
public:
    QV_BaseWidget(int32_t followFlags, bool cachesBackground);
    ~QV_BaseWidget() override;

    // To fTarget when set, else to HandleMessage. The widget's own timer ticks stay with it:
    // the window sends them through here too.
    void DispatchMessage(QV_Message* message) override;
    void SendWhat(int32_t what) override;
    // Follows the children by their flags; a background that holds pixels is made again at
    // the new size and its old depth, cleared, and taken again at the next render.
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override;
    // Takes the background, paints, then renders the children; a hidden widget renders nothing.
    void Render() override;
    // Only a widget without children redraws itself: children redraw themselves.
    void EnabledChanged(bool enabled) override;
    // Paints the widget's current state; (0, 0) is its top-left corner and the clip its
    // visible part. The base draws nothing.
    virtual void Draw(QV_Graphics& graphics);

    // Paints now; with invalidate the widget's rectangle is copied to the window too.
    void Redraw(bool invalidate);

    // Not owned; the interface font at construction.
    QV_Font* fFont;
    bool fCachesBackground;
    // Empty until the first render.
    QV_BaseImage fBackground;
    // Not owned; owners set it directly.
    QV_Handler* fTarget;

protected:
    // The layer's context aimed at the widget, with fFont and curves of 2-pixel pieces; null
    // when nothing of the widget shows.
    QV_Graphics* DrawingContext();
    // Puts the background back, then Draw.
    void Paint(QV_Graphics& graphics);
    // Whether the code is one of the timer ticks a widget keeps for itself.
    static bool IsOwnTick(int32_t what);
};
