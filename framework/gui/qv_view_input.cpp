// QV_View: the mouse dispatch chain that keeps a press's receiver until its last button is up,
// the base mouse operations, and the Tab order inside one branch.
#include "framework/gui/qv_view.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_cursor.h"
#include "framework/gui/qv_wnd.h"

namespace {

// Routes mouse events down the tree to the view that holds the press, and finds the next Tab stop
// within a branch. Each level keeps in fMouseChild the child that took the press, or itself, and
// later events follow these links even when the mouse leaves the receiver's frame. Coordinates are
// shifted into the child at each step down. At the end of the chain the plain mouse operation
// runs, and the base versions for press, move and release climb back up through the parents,
// adding the offsets again.
QV_Point Into(const QV_View* child, int32_t x, int32_t y)
{
    return QV_Point(x - child->Frame().left, y - child->Frame().top);
}

} // namespace

void QV_View::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    if (fParent)
        fParent->MouseDown(x + fFrame.left, y + fFrame.top, button, modifiers, event);
}

void QV_View::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    if (fParent)
        fParent->MouseMoved(x + fFrame.left, y + fFrame.top, modifiers, event);
}

void QV_View::MouseWheel(float, int32_t, int32_t, int32_t, QV_Message*)
{
}

void QV_View::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    if (fParent)
        fParent->MouseUp(x + fFrame.left, y + fFrame.top, button, modifiers, event);
}

void QV_View::DispatchMouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    // With no button held a new press begins and picks its receiver afresh. If the right button
    // goes down while the left is still held, the receiver stays, even if the mouse is now over
    // another child.
    if (!fLeftDown && !fMiddleDown && !fRightDown)
        fMouseChild = nullptr;
    if (button == MOUSE_BUTTON_LEFT)
        fLeftDown = true;
    else if (button == MOUSE_BUTTON_RIGHT)
        fRightDown = true;
    else if (button == MOUSE_BUTTON_MIDDLE)
        fMiddleDown = true;
    if (!fMouseChild) {
        fMouseChild = ChildUnder(QV_Point(x, y));
        if (!fMouseChild)
            fMouseChild = this;
    }
    // A view that holds the press itself takes the further buttons of that press too.
    if (fMouseChild == this) {
        MouseDown(x, y, button, modifiers, event);
        return;
    }
    QV_View* child = fMouseChild;
    QV_Layer* layer = FindLayer();
    if (layer) {
        layer->FocusFollowsPress(child);
        // Moving the focus can run view code that deletes views or ends the press. This view is
        // tested first, because fMouseChild may be read only while it still exists.
        if (!IsLive(this) || !IsLive(child) || fMouseChild != child)
            return;
    }
    const QV_Point local = Into(child, x, y);
    child->DispatchMouseDown(local.x, local.y, button, modifiers, event);
}

void QV_View::DispatchMouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    if (fMouseChild && fMouseChild != this) {
        const QV_Point local = Into(fMouseChild, x, y);
        fMouseChild->DispatchMouseMoved(local.x, local.y, modifiers, event);
        return;
    }
    if (!fMouseChild) {
        QV_View* child = ChildUnder(QV_Point(x, y));
        if (child) {
            // Cursors are applied on the way down, so the deepest view that has one wins, and a
            // view without one keeps its ancestor's.
            if (child->fCursor)
                child->ApplyCursorToWindow(child->fCursor);
            const QV_Point local = Into(child, x, y);
            child->DispatchMouseMoved(local.x, local.y, modifiers, event);
            return;
        }
    }
    QV_Layer* layer = FindLayer();
    if (layer)
        layer->SetHoverView(this);
    MouseMoved(x, y, modifiers, event);
}

void QV_View::DispatchMouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    // While a press is held the wheel goes to its receiver, not to the view under the mouse.
    QV_View* child = fMouseChild;
    if (!child) {
        child = ChildUnder(QV_Point(x, y));
        if (child && child->fCursor)
            child->ApplyCursorToWindow(child->fCursor);
    }
    if (!child || child == this) {
        MouseWheel(distance, x, y, modifiers, event);
        return;
    }
    const QV_Point local = Into(child, x, y);
    child->DispatchMouseWheel(distance, local.x, local.y, modifiers, event);
}

void QV_View::DispatchMouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    if (button == MOUSE_BUTTON_LEFT)
        fLeftDown = false;
    else if (button == MOUSE_BUTTON_RIGHT)
        fRightDown = false;
    else if (button == MOUSE_BUTTON_MIDDLE)
        fMiddleDown = false;
    if (!fMouseChild || fMouseChild == this) {
        MouseUp(x, y, button, modifiers, event);
        return;
    }
    QV_View* child = fMouseChild;
    // The link is dropped before the release is passed on, so a handler that looks at this view
    // finds the press already over. The local copy still delivers the event to the old receiver.
    if (!fLeftDown && !fMiddleDown && !fRightDown)
        fMouseChild = nullptr;
    const QV_Point local = Into(child, x, y);
    child->DispatchMouseUp(local.x, local.y, button, modifiers, event);
}

void QV_View::ApplyCursorToWindow(QV_Cursor* cursor)
{
    QV_Wnd* window = Window();
    if (!window)
        return;
    window->SetCursor(cursor);
    window->UpdateCursor();
}

QV_View* QV_View::NextFocusable(bool backwards)
{
    // Children come before their parent; the child that has the focus is passed over.
    const int32_t count = CountChildren();
    const int32_t step = backwards ? -1 : 1;
    int32_t start = backwards ? count - 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        QV_View* child = ChildAt(i);
        if (child->HasFocusWithin()) {
            // If child 1 of 4 has the focus itself, the search starts at 2 going forwards or at 0
            // going backwards. If the focus lies deeper inside child 1, it starts at 1 again, so
            // the rest of that branch gets its turn.
            start = child->fFocused ? i + step : i;
            break;
        }
    }
    for (int32_t i = start; i >= 0 && i < count; i += step) {
        QV_View* found = ChildAt(i)->NextFocusable(backwards);
        if (found)
            return found;
    }
    // Reached when no child from the start onwards offers a stop; the search does not wrap round
    // to the children before it.
    return fEnabled && AcceptsFocus() ? this : nullptr;
}
