// QV_Layer: frame, back image and the base behaviour that routes a window's input onwards.
#include "framework/gui/qv_layer.h"

#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_dc.h"
#include "framework/gui/qv_view.h"
#include "framework/gui/qv_wnd.h"

namespace {

// Keeps a layer's picture and its top-level views in step with the window that holds it. Attach
// renders the views and sets fAttached; until then InvalidateRect copies nothing. Drawing goes
// through one graphics context into the back image, and from there through a clipped QV_DC to the
// window. A new size means a new back image, so earlier pixels are lost. The focus, hover, main
// and mouse-target views are plain pointers into the view tree, which have to be cleared when a
// view goes.
const int32_t kInitialSize = 32;

} // namespace

QV_View* FocusedView = nullptr;
QV_TextControl* ActiveTextControl = nullptr;
void (*GuiObjectDestroyedHook)(const void* object) = nullptr;

// Starts at the window's origin with frame (0, 0, 31, 31) and an image of that size, so there is
// something to draw into before the first Resize.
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
    if (GuiObjectDestroyedHook)
        GuiObjectDestroyedHook(this);
    // Owners take a layer off its window before deleting it; one that is deleted while still on
    // a window is taken off here, so the window never keeps a pointer to it.
    if (fWindow)
        fWindow->RemoveLayer(this);
    fMouseTarget = nullptr;
    // The view is about to be deleted, so it gets no LoseFocus call here. Focus held by a view of
    // another layer stays.
    if (fFocusView && FocusedView == fFocusView)
        FocusedView = nullptr;
    fFocusView = nullptr;
    // Each view leaves the list before it is deleted and clears what the layer still holds of
    // it on the way.
    while (fViews.CountItems() > 0) {
        QV_View* view = ViewAt(0);
        RemoveFromList(view);
        delete view;
    }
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
    // On the stack: a redraw allocates nothing.
    QV_DC dc(fWindow, this);
    // Layer to window coordinates: with the frame at (100, 50), the part (0, 0, 31, 31) becomes
    // (100, 50, 131, 81). SetClipRect rebuilds the region, so calling it after the exclusions
    // below would undo them.
    dc.SetClipRect(left + fFrame.left, top + fFrame.top, right + fFrame.left, bottom + fFrame.top);
    // Views that paint themselves copy their own image; the back image must not cover it.
    for (int32_t i = 0; i < CountViews(); ++i) {
        QV_View* view = ViewAt(i);
        if (!view->PaintsItself())
            continue;
        const QV_Rect frame = view->Frame();
        dc.ExcludeRect(frame.left + fFrame.left, frame.top + fFrame.top, frame.right + fFrame.left,
                       frame.bottom + fFrame.top);
    }
    fBackImage.Blit(&dc, fFrame.left, fFrame.top);
}

// Views render and hear Attached before the flag is set, so an InvalidateRect made from inside
// those calls copies nothing. On an attached layer the call returns without rendering.
void QV_Layer::Attach()
{
    if (fAttached)
        return;
    RenderViews();
    for (int32_t i = 0; i < CountViews(); ++i)
        ViewAt(i)->Attached();
    fAttached = true;
}

void QV_Layer::Detach()
{
    for (int32_t i = 0; i < CountViews(); ++i)
        ViewAt(i)->Detached();
    fAttached = false;
}

void QV_Layer::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    // Only the differences matter: growing from 200 x 100 to 260 x 90 gives dw = 60 and dh = -10.
    // The layer's own frame is not changed here.
    const int32_t dw = newWidth - oldWidth;
    const int32_t dh = newHeight - oldHeight;
    for (int32_t i = 0; i < CountViews(); ++i) {
        QV_View* view = ViewAt(i);
        const QV_Rect frame = QV_View::FollowedFrame(view->Frame(), view->FollowFlags(), dw, dh);
        view->MoveTo(frame.left, frame.top);
        view->SetSize(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
}

void QV_Layer::FitToViews()
{
    for (int32_t i = 0; i < CountViews(); ++i)
        ViewAt(i)->Layout();
    if (CountViews() == 1) {
        QV_View* view = ViewAt(0);
        const QV_Point size = view->PreferredSize();
        view->MoveTo(0, 0);
        view->SetSize(size.x, size.y);
        Resize(size.y, size.x);
        return;
    }
    if (CountViews() != 2 || !fMainView || (ViewAt(0) != fMainView && ViewAt(1) != fMainView))
        return;
    // With a main view 20 high and another that prefers 100 x 80, the other goes to (0, 20), the
    // layer becomes 100 x 100 and the main view is made 100 wide. Resize takes the height first.
    QV_View* other = ViewAt(0) == fMainView ? ViewAt(1) : ViewAt(0);
    const int32_t mainHeight = fMainView->Height();
    const QV_Point size = other->PreferredSize();
    other->MoveTo(0, mainHeight);
    other->SetSize(size.x, size.y);
    Resize(mainHeight + size.y, size.x);
    fMainView->MoveTo(0, 0);
    fMainView->SetSize(size.x, mainHeight);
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
    if (!fAttached)
        return;
    // Refresh takes no rectangle, so the views are refreshed whole even for a small part.
    for (int32_t i = 0; i < CountViews(); ++i)
        ViewAt(i)->Refresh();
}

void QV_Layer::RenderViews()
{
    for (int32_t i = 0; i < CountViews(); ++i)
        ViewAt(i)->Render();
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
    // The place just left must show what lies beneath, so both are redrawn: moving (0, 0, 31, 31)
    // to (50, 0) redraws (0, 0, 81, 31).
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
    // Does nothing when the layer is already attached; RedrawRect then copies the new image and
    // refreshes the views.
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
    if (fBackImage.GetPixelBuffer(pixels) != 0 || !AimGraphics(pixels))
        return nullptr;
    return &fGraphics;
}

// The one context serves whatever draws on this layer, so offset, zoom and angle go back to
// neutral; values left by the last user would otherwise distort the next drawing.
bool QV_Layer::AimGraphics(const QV_PixelBuffer& pixels)
{
    if (fGraphics.SetTarget(&pixels) != 0)
        return false;
    fGraphics.Reset();
    fGraphics.fViewMode = VIEW_PIXELS;
    fGraphics.fViewOffset = QV_Vector2(0.0f, 0.0f);
    fGraphics.fViewZoom = 1.0f;
    fGraphics.fViewAngle = 0.0f;
    fGraphics.BeginDraw();
    return true;
}

void QV_Layer::InvalidateAll()
{
    QV_Rect bounds = Bounds();
    InvalidateRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

void QV_Layer::AddView(QV_View* view)
{
    if (!view)
        return;
    fViews.Add(view);
    view->fLayer = this;
    view->fParent = nullptr;
    if (fAttached)
        view->Attached();
}

void QV_Layer::RemoveView(QV_View* view)
{
    if (!view || !fViews.Contains(view))
        return;
    // Detached and LoseFocus run while the view is still listed and still knows its layer; that
    // link is cut last.
    if (fWindow)
        view->Detached();
    if (fMouseTarget == view)
        fMouseTarget = nullptr;
    DropFocusView();
    // The hover view may be nested inside the removed one, so its whole tree is checked. The mouse
    // target is picked among top-level views, so a plain comparison does.
    if (fHoverView && view->HoldsInTree(fHoverView))
        fHoverView = nullptr;
    // A removed main view may be deleted by its remover: the layer must not keep it.
    if (fMainView == view)
        fMainView = nullptr;
    RemoveFromList(view);
    view->fLayer = nullptr;
}

void QV_Layer::RemoveFromList(QV_View* view)
{
    // Remove keeps the order of the others.
    fViews.Remove(view);
}

QV_View* QV_Layer::ViewAt(int32_t index) const
{
    if (index < 0 || index >= fViews.CountItems())
        return nullptr;
    return static_cast<QV_View*>(fViews.ItemAt(index));
}

void QV_Layer::SetMainView(QV_View* view)
{
    if (!view)
        return;
    fMainView = view;
    // Placed and sized before AddView, so on an attached layer the Attached call comes after the
    // width is set. An earlier main view stays in the list.
    view->MoveTo(0, 0);
    view->SetSize(Width(), view->Height());
    AddView(view);
}

// Compares with this exact view, not its tree, and leaves the view list and FocusedView as they
// are.
void QV_Layer::ForgetView(const QV_View* view)
{
    if (fMouseTarget == view)
        fMouseTarget = nullptr;
    if (fHoverView == view)
        fHoverView = nullptr;
    if (fFocusView == view)
        fFocusView = nullptr;
    if (fMainView == view)
        fMainView = nullptr;
}
