// QV_ScrollingView: a framed view that shows one content view through a viewport and scrolls
// it with two scroll bars, the mouse wheel and the arrow keys.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "framework/gui/widgets/qv_basewidget.h"

class QV_ScrollBar;

// The bars report to this view (-1011 vertical, -1012 horizontal), which moves the content to
// (-fScrollX, -fScrollY). Owners install the content: store it in fContent, add it to
// fViewport, then call UpdateScrollBars (again whenever its size changes).
class QV_ScrollingView : public QV_BaseWidget {
public:
    QV_ScrollingView(int32_t width, int32_t height, int32_t followFlags);

    // The viewport's own bounds, for sizing the content.
    QV_Rect ViewportBounds() const;
    // Fits the bars' ranges to the content and moves the content back inside them.
    void UpdateScrollBars();

    void HandleMessage(QV_Message* message) override;
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override;
    void Layout() override;
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void KeyDown(int32_t key, int32_t modifiers) override;
    void Render() override;
    bool AcceptsFocus() override;
    void Draw(QV_Graphics& graphics) override;

    rgb_color fBackgroundColor;
    bool fRendersItself;
    bool fAcceptsFocus;
    bool fFramed;
    // Children of this view, deleted with it: the viewport holds the content.
    QV_View* fViewport;
    QV_View* fContent;
    int32_t fScrollX;
    int32_t fScrollY;
    QV_ScrollBar* fHScrollBar;
    QV_ScrollBar* fVScrollBar;

private:
    // Fits one bar to the content's overhang; gives the content's origin along that axis.
    static int32_t FitBar(QV_ScrollBar* bar, int32_t overhang, int32_t viewportLength, int32_t origin);
    void MoveBar(QV_ScrollBar* bar, int32_t by, int32_t message);
    void ShowScrolledContent();

    // Set while Render runs the widget's steps, which render the children after Draw.
    bool fRendering;
};
