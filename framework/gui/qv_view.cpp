// QV_View: the tree of views, geometry and conversions, sizes and layout, focus and enabling.
#include "framework/gui/qv_view.h"

#include "framework/gui/qv_wnd.h"

namespace {

// Keeps a tree of views consistent: parent links, frames, focus and the references held elsewhere
// to its views. Code that needs the layer or the window climbs to the topmost view, which holds
// the layer pointer, and conversions add up the frame offsets on the same climb. Size changes run
// down the tree through SetSize and Resized, whereas Layout works from the leaves up with the
// quiet setter. Focus is recorded in the view's flag, the layer's fFocusView and the global
// FocusedView, so a change has to consider all three.
const int32_t kInitialSize = 32;
const int32_t kMaxSize = 64000;

} // namespace

QV_View::QV_View(int32_t followFlags)
    : fFrame(0, 0, kInitialSize - 1, kInitialSize - 1)
    , fPreferredWidth(-1)
    , fPreferredHeight(-1)
    , fFollowFlags(followFlags)
    , fAlignment(ALIGN_CENTER)
    , fIndent(0)
    , fLayer(nullptr)
    , fParent(nullptr)
    , fLeftDown(false)
    , fMiddleDown(false)
    , fRightDown(false)
    , fFocused(false)
    , fEnabled(true)
    , fMouseChild(nullptr)
    , fCursor(nullptr)
{
}

QV_View::~QV_View()
{
    // Runs before anything is unlinked, so the parent, layer and child links are still in place
    // during the hook.
    if (GuiObjectDestroyedHook)
        GuiObjectDestroyedHook(this);
    if (FocusedView == this)
        FocusedView = nullptr;
    // A view below the top level is deleted by its parent without passing through the layer:
    // the layer forgets it here, or it would keep a pointer to freed memory.
    ForgetInLayer();
    fMouseChild = nullptr;
    // Each child leaves the list before it goes, so none finds itself there again. The
    // children still reach the layer through this view while they are deleted.
    while (fChildren.CountItems() > 0) {
        QV_View* child = ChildAt(0);
        fChildren.Remove(child);
        delete child;
    }
    // Deleted straight out of a tree instead of being removed first.
    if (fParent) {
        if (fParent->fMouseChild == this)
            fParent->fMouseChild = nullptr;
        fParent->fChildren.Remove(this);
    }
    if (fLayer)
        fLayer->RemoveFromList(this);
}

void QV_View::ForgetInLayer()
{
    QV_Layer* layer = FindLayer();
    if (layer)
        layer->ForgetView(this);
}

void QV_View::HandleMessage(QV_Message* message)
{
    if (fParent)
        fParent->HandleMessage(message);
    else if (fLayer)
        fLayer->HandleMessage(message);
}

void QV_View::SetSize(int32_t width, int32_t height)
{
    // The old size is read before the frame changes, because Resized works from the difference.
    const int32_t oldWidth = Width();
    const int32_t oldHeight = Height();
    SetSizeQuietly(width, height);
    Resized(oldWidth, oldHeight, width, height);
}

void QV_View::SetSizeQuietly(int32_t width, int32_t height)
{
    // Frame edges are inclusive: left 10 and width 20 give right 29, and Width() gets 20 back as
    // 29 - 10 + 1.
    fFrame.right = fFrame.left + width - 1;
    fFrame.bottom = fFrame.top + height - 1;
    // A negative value marks the preferred size as unset. The first size given fills it, and later
    // sizes leave it alone until ResetSize clears it.
    if (fPreferredWidth < 0)
        fPreferredWidth = width;
    if (fPreferredHeight < 0)
        fPreferredHeight = height;
}

void QV_View::ResetSize(int32_t width, int32_t height)
{
    fPreferredWidth = -1;
    fPreferredHeight = -1;
    SetSize(width, height);
}

// The child must already be out of any former parent's list, since nothing here removes it from
// there, and each parent deletes the children in its list. A null child is ignored.
void QV_View::AddChild(QV_View* child)
{
    if (!child)
        return;
    fChildren.Add(child);
    child->fParent = this;
    child->fLayer = nullptr;
    QV_Layer* layer = FindLayer();
    // Only a tree that is already on a window tells the new branch; the parent link is set by now,
    // so the child can reach that window from Attached.
    if (layer && layer->Window())
        child->Attached();
}

void QV_View::RemoveChild(QV_View* child)
{
    if (!child || !fChildren.Contains(child))
        return;
    // Everything that involves the layer happens while the child is still linked: Detached and
    // GiveUpFocus can find the layer only through fParent. Clearing the links first would leave
    // the layer pointing at a view outside its tree.
    QV_Layer* layer = FindLayer();
    if (layer) {
        layer->SetHoverView(nullptr);
        if (layer->Window())
            child->Detached();
    }
    if (fMouseChild == child)
        fMouseChild = nullptr;
    if (child->fFocused && child->AcceptsFocus())
        child->GiveUpFocus();
    // The focus may lie deeper in the removed branch: the layer must not keep it either.
    if (layer && layer->fFocusView && child->HoldsInTree(layer->fFocusView))
        layer->DropFocusView();
    fChildren.Remove(child);
    child->fParent = nullptr;
    child->fLayer = nullptr;
}

QV_View* QV_View::ChildAt(int32_t index) const
{
    if (index < 0 || index >= fChildren.CountItems())
        return nullptr;
    return static_cast<QV_View*>(fChildren.ItemAt(index));
}

QV_View* QV_View::ChildUnder(const QV_Point& point) const
{
    // Where children overlap, the one added first wins.
    for (int32_t i = 0; i < CountChildren(); ++i) {
        QV_View* child = ChildAt(i);
        if (child->fFrame.Contains(point))
            return child;
    }
    return nullptr;
}

bool QV_View::HoldsInTree(const QV_View* view) const
{
    // Climbs from the given view instead of searching down, so the cost is its depth and not the
    // size of the branch. A null view gives false.
    for (const QV_View* walk = view; walk; walk = walk->fParent) {
        if (walk == this)
            return true;
    }
    return false;
}

void QV_View::Attached()
{
    for (int32_t i = 0; i < CountChildren(); ++i)
        ChildAt(i)->Attached();
}

void QV_View::Detached()
{
    for (int32_t i = 0; i < CountChildren(); ++i)
        ChildAt(i)->Detached();
}

QV_Point QV_View::MinSize()
{
    return QV_Point(1, 1);
}

QV_Point QV_View::PreferredSize()
{
    return QV_Point(fPreferredWidth, fPreferredHeight);
}

QV_Point QV_View::MaxSize()
{
    return QV_Point(kMaxSize, kMaxSize);
}

QV_Rect QV_View::FollowedFrame(const QV_Rect& frame, int32_t followFlags, int32_t dw, int32_t dh)
{
    // The two axes are handled separately. With dw = 5, a frame from left 10 to right 29 becomes
    // 10 to 34 with both flags, 15 to 34 with FOLLOW_RIGHT alone, and stays 10 to 29 with
    // FOLLOW_LEFT alone.
    QV_Rect moved = frame;
    if ((followFlags & FOLLOW_LEFT) && (followFlags & FOLLOW_RIGHT)) {
        moved.right += dw;
    } else if (followFlags & FOLLOW_RIGHT) {
        moved.left += dw;
        moved.right += dw;
    }
    if ((followFlags & FOLLOW_TOP) && (followFlags & FOLLOW_BOTTOM)) {
        moved.bottom += dh;
    } else if (followFlags & FOLLOW_BOTTOM) {
        moved.top += dh;
        moved.bottom += dh;
    }
    return moved;
}

void QV_View::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    const int32_t dw = newWidth - oldWidth;
    const int32_t dh = newHeight - oldHeight;
    for (int32_t i = 0; i < CountChildren(); ++i) {
        QV_View* child = ChildAt(i);
        // Works from the child's current frame, so successive resizes add up. If the parent grows
        // from 100 to 120, a child at 10 to 29 that follows both sides ends at 49 and is 40 wide.
        const QV_Rect frame = FollowedFrame(child->fFrame, child->fFollowFlags, dw, dh);
        // The move comes first because the size setter computes the right and bottom edges from
        // left and top. SetSize then calls Resized on the child, which carries the change further
        // down.
        child->MoveTo(frame.left, frame.top);
        child->SetSize(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
}

void QV_View::Layout()
{
    // The children are laid out first, so that a size they settle on is known when this view reads
    // PreferredSize below.
    for (int32_t i = 0; i < CountChildren(); ++i)
        ChildAt(i)->Layout();
    if (CountChildren() == 1) {
        QV_View* child = ChildAt(0);
        const QV_Point size = child->PreferredSize();
        child->MoveTo(0, 0);
        // The quiet setter does not call Resized, so follow flags do not shift what Layout has
        // just placed. With two or more children the base leaves all their frames and its own as
        // they are.
        child->SetSizeQuietly(size.x, size.y);
        SetSizeQuietly(size.x, size.y);
    } else if (CountChildren() == 0) {
        const QV_Point size = PreferredSize();
        SetSizeQuietly(size.x, size.y);
    }
}

void QV_View::ArrangeChildren()
{
    for (int32_t i = 0; i < CountChildren(); ++i)
        ChildAt(i)->ArrangeChildren();
}

void QV_View::Refresh()
{
    for (int32_t i = 0; i < CountChildren(); ++i)
        ChildAt(i)->Refresh();
}

void QV_View::KeyDown(int32_t, int32_t)
{
}

void QV_View::KeyUp(int32_t, int32_t)
{
}

void QV_View::FileDropped(const char* path, int32_t x, int32_t y, int32_t modifiers)
{
    // Each level shifts the point into the child's coordinates. A drop that reaches a view with no
    // child under the point ends there, unless that view overrides this method.
    QV_View* child = ChildUnder(QV_Point(x, y));
    if (child)
        child->FileDropped(path, x - child->fFrame.left, y - child->fFrame.top, modifiers);
}

void QV_View::Dropped(intptr_t value, int32_t x, int32_t y, int32_t modifiers)
{
    QV_View* child = ChildUnder(QV_Point(x, y));
    if (child)
        child->Dropped(value, x - child->fFrame.left, y - child->fFrame.top, modifiers);
}

void QV_View::Render()
{
    for (int32_t i = 0; i < CountChildren(); ++i)
        ChildAt(i)->Render();
}

bool QV_View::AcceptsFocus()
{
    return false;
}

void QV_View::FocusChanged(bool)
{
}

bool QV_View::WantsReturn()
{
    return false;
}

bool QV_View::HandlesReturn()
{
    return false;
}

void QV_View::EnabledChanged(bool)
{
}

bool QV_View::PaintsItself()
{
    return false;
}

void QV_View::MoveTo(int32_t x, int32_t y)
{
    // Both far corners are derived from the old frame before it is replaced: (5, 5, 14, 14) moved
    // to (20, 0) becomes (20, 0, 29, 9).
    fFrame = QV_Rect(x, y, x + fFrame.right - fFrame.left, y + fFrame.bottom - fFrame.top);
}

QV_Rect QV_View::WindowRect() const
{
    QV_Rect rect = fFrame;
    // Adds each ancestor's corner: left 5 in a parent at 10, itself in a view at 100, gives 115.
    // Nothing is cut to the ancestors, so the result can reach beyond what shows.
    for (const QV_View* parent = fParent; parent; parent = parent->fParent) {
        rect.left += parent->fFrame.left;
        rect.top += parent->fFrame.top;
        rect.right += parent->fFrame.left;
        rect.bottom += parent->fFrame.top;
    }
    return rect;
}

QV_Layer* QV_View::FindLayer() const
{
    const QV_View* top = this;
    while (top->fParent)
        top = top->fParent;
    return top->fLayer;
}

QV_Wnd* QV_View::Window() const
{
    QV_Layer* layer = FindLayer();
    return layer ? layer->Window() : nullptr;
}

QV_Point QV_View::LocalToLayer(const QV_Point& point) const
{
    if (!FindLayer())
        return point;
    const QV_Rect rect = WindowRect();
    return QV_Point(point.x + rect.left, point.y + rect.top);
}

QV_Point QV_View::LayerToLocal(const QV_Point& point) const
{
    if (!FindLayer())
        return point;
    const QV_Rect rect = WindowRect();
    return QV_Point(point.x - rect.left, point.y - rect.top);
}

QV_Rect QV_View::RectToLayer(const QV_Rect& rect) const
{
    const QV_Point topLeft = LocalToLayer(QV_Point(rect.left, rect.top));
    return QV_Rect(topLeft.x, topLeft.y, topLeft.x + rect.right - rect.left, topLeft.y + rect.bottom - rect.top);
}

QV_Point QV_View::LocalToWindow(const QV_Point& point) const
{
    QV_Layer* layer = FindLayer();
    if (!layer)
        return point;
    const QV_Point inLayer = LocalToLayer(point);
    return QV_Point(inLayer.x + layer->Frame().left, inLayer.y + layer->Frame().top);
}

QV_Point QV_View::WindowToLocal(const QV_Point& point) const
{
    QV_Layer* layer = FindLayer();
    if (!layer)
        return point;
    return LayerToLocal(QV_Point(point.x - layer->Frame().left, point.y - layer->Frame().top));
}

QV_Rect QV_View::RectToWindow(const QV_Rect& rect) const
{
    const QV_Point topLeft = LocalToWindow(QV_Point(rect.left, rect.top));
    return QV_Rect(topLeft.x, topLeft.y, topLeft.x + rect.right - rect.left, topLeft.y + rect.bottom - rect.top);
}

void QV_View::SetFocus(bool focused)
{
    if (!AcceptsFocus())
        return;
    fFocused = focused;
    QV_Layer* layer = FindLayer();
    if (focused && layer) {
        layer->SetFocusView(this);
    } else if (!focused) {
        // The records are cleared only if they name this view; otherwise another view's focus
        // would be lost.
        if (layer && layer->fFocusView == this)
            layer->fFocusView = nullptr;
        if (FocusedView == this)
            FocusedView = nullptr;
    }
    FocusChanged(focused);
}

void QV_View::LoseFocus()
{
    // Changes the flag alone and leaves the records in the layer and in FocusedView to the caller;
    // GiveUpFocus clears those too.
    fFocused = false;
    if (AcceptsFocus())
        FocusChanged(false);
}

void QV_View::GiveUpFocus()
{
    QV_Layer* layer = FindLayer();
    if (layer && layer->fFocusView == this)
        layer->fFocusView = nullptr;
    if (FocusedView == this)
        FocusedView = nullptr;
    fFocused = false;
    // Called last, so that an override finds the focus already released everywhere.
    FocusChanged(false);
}

void QV_View::Enable(bool enabled)
{
    // The state is passed on to the whole branch and no earlier one is remembered: enabling a view
    // also enables descendants that had been disabled on their own.
    for (int32_t i = 0; i < CountChildren(); ++i)
        ChildAt(i)->Enable(enabled);
    // Set before the focus is given up, so FocusChanged already sees a disabled view.
    fEnabled = enabled;
    if (!enabled && fFocused && AcceptsFocus())
        GiveUpFocus();
    EnabledChanged(enabled);
}

bool QV_View::HasFocusWithin() const
{
    if (fFocused)
        return true;
    for (int32_t i = 0; i < CountChildren(); ++i) {
        if (ChildAt(i)->HasFocusWithin())
            return true;
    }
    return false;
}
