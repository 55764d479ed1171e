// QV_ScrollingView: the viewport and its two bars, fitting the bars to the content, and moving
// the content by bar, wheel and key.
#include "framework/gui/widgets/lists/qv_scrollingview.h"

#include <algorithm>

#include "framework/core/records/qv_message.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// The wheel notch, the arrow keys and the bars' arrows all move by this many pixels.
const int32_t kScrollStep = 32;
const int32_t kHorizontalBarFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_BOTTOM;
const int32_t kVerticalBarFollow = QV_View::FOLLOW_TOP | QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_BOTTOM;
const int32_t kFollowAll = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP | QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_BOTTOM;

} // namespace

QV_ScrollingView::QV_ScrollingView(int32_t width, int32_t height, int32_t followFlags)
    : QV_BaseWidget(followFlags, false)
    , fBackgroundColor(InterfaceColor(IC_WINDOW_BACKGROUND))
    , fRendersItself(false)
    , fAcceptsFocus(false)
    , fFramed(true)
    , fViewport(new QV_View(kFollowAll))
    , fContent(nullptr)
    , fScrollX(0)
    , fScrollY(0)
    , fHScrollBar(nullptr)
    , fVScrollBar(nullptr)
    , fRendering(false)
{
    // The children are placed for the final size, so the view takes it without a resize.
    SetSizeQuietly(width, height);
    // Integer arithmetic: a spacing of 8 gives 6, and anything up to 6 gives 18 / 4 = 4, the
    // smallest margin.
    const int32_t margin = 3 * std::max(StandardSpacing(), 6) / 4;
    const int32_t bar = StandardScrollBarWidth();
    fViewport->MoveTo(margin, margin);
    // The margin is taken off both sides but the bar only once: width 200, margin 6 and bar 18
    // leave 170.
    fViewport->SetSizeQuietly(width - 2 * margin - bar, height - 2 * margin - bar);
    AddChild(fViewport);
    // The extra pixel makes the two bars share one pixel at the corner: this one ends in column
    // width - bar, where the vertical one begins.
    fHScrollBar = new QV_ScrollBar(false, width - bar + 1, kHorizontalScrollChanged, kHorizontalBarFollow);
    fHScrollBar->MoveTo(0, height - bar);
    AddChild(fHScrollBar);
    fVScrollBar = new QV_ScrollBar(true, height - bar + 1, kVerticalScrollChanged, kVerticalBarFollow);
    fVScrollBar->MoveTo(width - bar, 0);
    AddChild(fVScrollBar);
    // With no content yet, this only disables both bars.
    UpdateScrollBars();
}

QV_Rect QV_ScrollingView::ViewportBounds() const
{
    return fViewport->Bounds();
}

int32_t QV_ScrollingView::FitBar(QV_ScrollBar* bar, int32_t overhang, int32_t viewportLength, int32_t origin)
{
    // Content that fits gets the range 0..0 and origin 0, which also brings back content that was
    // scrolled before it shrank or the view grew.
    if (overhang <= 0) {
        bar->Enable(false);
        bar->SetMaximum(0);
        return 0;
    }
    bar->Enable(true);
    // The range has to be set before the value, because SetValue clamps to it.
    bar->SetMaximum(overhang);
    bar->fArrowStep = kScrollStep;
    // A page keeps one step of the old view visible: a viewport of 170 moves by 138.
    bar->fPageStep = viewportLength - kScrollStep;
    // Origins run from -overhang to 0. With content 500 in a viewport of 170 the overhang is 330,
    // so an origin of -400 becomes -330 and the bar shows 330.
    const int32_t clamped = std::min(0, std::max(-overhang, origin));
    // The thumb shows where the content is, even when the bar moved while nothing was installed.
    bar->SetValue(-clamped);
    return clamped;
}

void QV_ScrollingView::UpdateScrollBars()
{
    if (!fContent) {
        fHScrollBar->Enable(false);
        fVScrollBar->Enable(false);
        return;
    }
    const QV_Point old = fContent->Origin();
    const int32_t x = FitBar(fHScrollBar, fContent->Width() - fViewport->Width(), fViewport->Width(), old.x);
    const int32_t y = FitBar(fVScrollBar, fContent->Height() - fViewport->Height(), fViewport->Height(), old.y);
    fContent->MoveTo(x, y);
    // Kept in step with the content, which the bars' clamped values already are.
    fScrollX = -x;
    fScrollY = -y;
    // The bars' setters are silent, so no scroll message follows and a moved content is rendered
    // here. If only the size changed and the origin stayed, nothing is drawn and the caller has to
    // redraw.
    if (x != old.x || y != old.y) {
        fContent->Render();
        Invalidate();
    }
}

void QV_ScrollingView::HandleMessage(QV_Message* message)
{
    if (!message || (message->fWhat != kVerticalScrollChanged && message->fWhat != kHorizontalScrollChanged)) {
        QV_BaseWidget::HandleMessage(message);
        return;
    }
    // The message only says which bar moved; the position is read from the bar, which has already
    // clamped it.
    if (message->fWhat == kHorizontalScrollChanged)
        fScrollX = fHScrollBar->fValue;
    else
        fScrollY = fVScrollBar->fValue;
    if (fContent)
        ShowScrolledContent();
}

void QV_ScrollingView::ShowScrolledContent()
{
    fContent->MoveTo(-fScrollX, -fScrollY);
    // Content smaller than the viewport along one axis does not cover it, so old pixels would stay
    // beside it without this fill. It has to come before the children render.
    const QV_PixelBuffer* shown = fViewport->LayerImage();
    if (shown)
        FillImage(*shown, fBackgroundColor);
    fViewport->Render();
    fViewport->Invalidate();
}

void QV_ScrollingView::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_BaseWidget::Resized(oldWidth, oldHeight, newWidth, newHeight);
    // Runs after the base class has handled the resize, because the overhang is measured against
    // the viewport's current size.
    UpdateScrollBars();
}

void QV_ScrollingView::Layout()
{
    // The content goes first, since its layout may change the size the bars are fitted to.
    if (fContent)
        fContent->Layout();
    UpdateScrollBars();
}

void QV_ScrollingView::MoveBar(QV_ScrollBar* bar, int32_t by, int32_t message)
{
    // SetValue clamps but sends nothing, so the message is sent separately, also when the bar was
    // already at its limit.
    bar->SetValue(bar->fValue + by);
    SendWhat(message);
}

void QV_ScrollingView::MouseWheel(float distance, int32_t, int32_t, int32_t, QV_Message* event)
{
    // Only the sign of the distance counts: a large turn moves the same 32 pixels as a small one.
    MoveBar(fVScrollBar, distance > 0 ? -kScrollStep : kScrollStep, kVerticalScrollChanged);
    // Marked even when the bar was at its end, so a holder that looks for the mark leaves the
    // event alone there too.
    if (event)
        event->Set("HandledMouseWheel", true);
}

void QV_ScrollingView::KeyDown(int32_t key, int32_t)
{
    switch (key) {
    case KEY_UP: MoveBar(fVScrollBar, -kScrollStep, kVerticalScrollChanged); break;
    case KEY_DOWN: MoveBar(fVScrollBar, kScrollStep, kVerticalScrollChanged); break;
    case KEY_LEFT: MoveBar(fHScrollBar, -kScrollStep, kHorizontalScrollChanged); break;
    case KEY_RIGHT: MoveBar(fHScrollBar, kScrollStep, kHorizontalScrollChanged); break;
    default: break;
    }
}

void QV_ScrollingView::Render()
{
    if (!fRendersItself) {
        // The children render after Draw here; drawn inside Draw as well, the bars would take
        // their own look for the background they put back on every redraw.
        fRendering = true;
        QV_BaseWidget::Render();
        fRendering = false;
        return;
    }
    QV_Graphics* graphics = DrawingContext();
    if (!graphics)
        return;
    // This path paints the box straight into the drawing context and then calls QV_View::Render,
    // passing over QV_BaseWidget's own steps and this class's Draw.
    StylePainter::PaintScrollingBox(*graphics, Width(), Height(), fBackgroundColor, fFramed, IsEnabled());
    QV_View::Render();
}

bool QV_ScrollingView::AcceptsFocus()
{
    return fAcceptsFocus;
}

void QV_ScrollingView::Draw(QV_Graphics& graphics)
{
    StylePainter::PaintScrollingBox(graphics, Width(), Height(), fBackgroundColor, fFramed, IsEnabled());
    // Outside Render, the box has just been painted over the viewport and bars, so they must be
    // drawn again, after it.
    if (fRendering)
        return;
    fViewport->Render();
    fHScrollBar->Redraw(false);
    fVScrollBar->Redraw(false);
}
