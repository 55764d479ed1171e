// QV_Layer: frame, back image and the base behaviour that routes a window's input onwards.
#include "framework/gui/qv_layer.h"

#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_wnd.h"

namespace {

const int32_t kInitialSize = 32;

} // namespace

QV_Layer::QV_Layer(int32_t followFlags)
    : fAttached(false)
    , fWindow(nullptr)
    , fFrame(0, 0, kInitialSize - 1, kInitialSize - 1)
    , fFollowFlags(followFlags)
    , fMouseTarget(nullptr)
    , fHoverView(nullptr)
    , fFocusView(nullptr)
    , fMainView(nullptr)
{
    AllocateBackImage();
}

QV_Layer::~QV_Layer()
{
    // Owners take a layer off its window before deleting it; one that is deleted while still on
    // a window is taken off here, so the window never keeps a pointer to it.
    if (fWindow)
        fWindow->RemoveLayer(this);
    fMouseTarget = nullptr;
    fFocusView = nullptr;
    fBackImage.Free();
}

void QV_Layer::AllocateBackImage()
{
    // A failed allocation leaves the layer without pixels; drawing then copies nothing.
    if (fBackImage.Allocate(Width(), Height(), 32) != 0)
        return;
    QV_PixelBuffer pixels;
    if (fBackImage.GetPixelBuffer(pixels) == 0)
        FillImage(pixels, InterfaceColor(IC_WINDOW_BACKGROUND));
}

void QV_Layer::HandleMessage(QV_Message* message)
{
    if (fWindow)
        fWindow->HandleMessage(message);
}

void QV_Layer::InvalidateRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!fAttached || !fWindow || !fWindow->NativeHandle())
        return;
    fWindow->CopyLayerToClient(this, QV_Rect(left + fFrame.left, top + fFrame.top, right + fFrame.left,
                                             bottom + fFrame.top));
}

void QV_Layer::Attach()
{
    if (fAttached)
        return;
    RenderViews();
    fAttached = true;
}

void QV_Layer::Detach()
{
    fAttached = false;
}

void QV_Layer::Resized(int32_t, int32_t, int32_t, int32_t)
{
}

void QV_Layer::FitToViews()
{
}

void QV_Layer::PanelDocked(QV_Handler*)
{
}

void QV_Layer::PanelUndocked(QV_Handler*)
{
}

void QV_Layer::RedrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    InvalidateRect(left, top, right, bottom);
}

void QV_Layer::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
}

void QV_Layer::MouseDownOutside(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
}

void QV_Layer::MouseMoved(int32_t, int32_t, int32_t, QV_Message*)
{
}

void QV_Layer::MouseWheel(float, int32_t, int32_t, int32_t, QV_Message*)
{
}

void QV_Layer::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
}

void QV_Layer::KeyDown(int32_t, int32_t)
{
}

void QV_Layer::KeyUp(int32_t, int32_t)
{
}

void QV_Layer::FileDropped(const char*, int32_t, int32_t, int32_t)
{
}

void QV_Layer::Dropped(intptr_t, int32_t, int32_t, int32_t)
{
}

void QV_Layer::RenderViews()
{
}

bool QV_Layer::BlocksClose()
{
    return true;
}

bool QV_Layer::IsPopup()
{
    return false;
}

bool QV_Layer::UsesTabNavigation()
{
    return false;
}

void QV_Layer::PrepareMenus()
{
}

void QV_Layer::MoveTo(int32_t x, int32_t y)
{
    QV_Rect old = fFrame;
    fFrame = QV_Rect(x, y, x + old.right - old.left, y + old.bottom - old.top);
    if (!fWindow)
        return;
    InvalidateAll();
    QV_Rect both = old;
    both.Union(fFrame);
    fWindow->RedrawRect(both);
}

void QV_Layer::Resize(int32_t height, int32_t width)
{
    if (width == Width() && height == Height())
        return;
    fFrame.right = fFrame.left + width - 1;
    fFrame.bottom = fFrame.top + height - 1;
    AllocateBackImage();
    if (!fWindow)
        return;
    Attach();
    RedrawRect(0, 0, width - 1, height - 1);
}

QV_Rect QV_Layer::Bounds() const
{
    return QV_Rect(0, 0, Width() - 1, Height() - 1);
}

QV_Graphics* QV_Layer::BeginDrawing()
{
    QV_PixelBuffer pixels;
    if (fBackImage.GetPixelBuffer(pixels) != 0 || fGraphics.SetTarget(&pixels) != 0)
        return nullptr;
    fGraphics.Reset();
    fGraphics.BeginDraw();
    return &fGraphics;
}

void QV_Layer::InvalidateAll()
{
    QV_Rect bounds = Bounds();
    InvalidateRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}
