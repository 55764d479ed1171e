// QV_BaseWidget: message delivery to the target, the cached background, and painting.
#include "framework/gui/widgets/qv_basewidget.h"

#include "framework/core/records/qv_message.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/eventcodes.h"

namespace {

// The length of the straight pieces that stand for curves and ovals in widget drawing.
const float kWidgetBezierTolerance = 2.0f;

} // namespace

QV_BaseWidget::QV_BaseWidget(int32_t followFlags, bool cachesBackground)
    : QV_View(followFlags)
    , fFont(InterfaceFont(FONT_ROLE_PLAIN))
    , fCachesBackground(cachesBackground)
    , fTarget(nullptr)
{
}

QV_BaseWidget::~QV_BaseWidget()
{
    fBackground.Free();
}

bool QV_BaseWidget::IsOwnTick(int32_t what)
{
    return what == kTimerTick || what == kSecondTimerTick;
}

void QV_BaseWidget::DispatchMessage(QV_Message* message)
{
    if (fTarget && !(message && IsOwnTick(message->fWhat)))
        fTarget->DispatchMessage(message);
    else
        HandleMessage(message);
}

void QV_BaseWidget::SendWhat(int32_t what)
{
    if (fTarget && !IsOwnTick(what))
        fTarget->SendWhat(what);
    else
        QV_View::SendWhat(what);
}

void QV_BaseWidget::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_View::Resized(oldWidth, oldHeight, newWidth, newHeight);
    QV_PixelBuffer old;
    if (!fCachesBackground || fBackground.GetPixelBuffer(old) != 0)
        return;
    QV_PixelBuffer pixels;
    // Until the next render takes it again, a redraw puts back nothing but transparent black.
    if (fBackground.Allocate(newWidth, newHeight, old.depth) == 0 && fBackground.GetPixelBuffer(pixels) == 0)
        FillImage(pixels, rgb_color { 0, 0, 0, 0 });
}

void QV_BaseWidget::Render()
{
    const QV_PixelBuffer* shown = LayerImage();
    if (!shown)
        return;
    const QV_PixelBuffer part = *shown;
    // Layouts size widgets quietly, so the background may no longer have the widget's size.
    if (fCachesBackground && (fBackground.Width() != Width() || fBackground.Height() != Height()))
        fBackground.Allocate(Width(), Height(), part.depth);
    QV_PixelBuffer background;
    QV_Rect visible;
    if (fBackground.GetPixelBuffer(background) == 0 && VisibleRect(visible)) {
        // A widget cut off by its parents shows only a part: it goes where it lies in the widget.
        const QV_Rect whole = WindowRect();
        CopyImageRect(part, background, visible.left - whole.left, visible.top - whole.top);
    }
    QV_Graphics* graphics = DrawingContext();
    if (graphics)
        Paint(*graphics);
    QV_View::Render();
}

void QV_BaseWidget::EnabledChanged(bool)
{
    if (CountChildren() == 0)
        Redraw(true);
}

void QV_BaseWidget::Draw(QV_Graphics&)
{
}

void QV_BaseWidget::Redraw(bool invalidate)
{
    QV_Graphics* graphics = DrawingContext();
    if (!graphics)
        return;
    Paint(*graphics);
    if (invalidate)
        Invalidate();
}

QV_Graphics* QV_BaseWidget::DrawingContext()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return nullptr;
    graphics->fFont = fFont;
    graphics->SetBezierTolerance(kWidgetBezierTolerance);
    return graphics;
}

void QV_BaseWidget::Paint(QV_Graphics& graphics)
{
    QV_PixelBuffer background;
    if (fBackground.GetPixelBuffer(background) == 0)
        graphics.DrawImage(background, 0.0f, 0.0f);
    Draw(graphics);
}
