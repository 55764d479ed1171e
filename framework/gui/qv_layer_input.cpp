// QV_Layer: routing of the window's mouse and key input to the views, and the keyboard focus.
//
// Points arrive in layer coordinates. A view's handler may close the layer or delete the view
// it runs in, so after every call out to a view that may still be followed by more work the
// layer checks that it, and the view it goes on with, still live.
#include "framework/gui/qv_layer.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_view.h"
#include "framework/gui/qv_wnd.h"

namespace {

// Hands the window's mouse and key events to views and moves the keyboard focus. Into turns mouse
// points into the receiving view's coordinates. A press sets fMouseTarget, which then takes moves
// and wheel turns wherever the mouse is, until a release with no button left down clears it. Keys
// go to fFocusView, after a main view has had its look at Control shortcuts. fFocusView belongs to
// one layer while FocusedView is shared by the program, so the focus methods keep both in step and
// clear them before calling LoseFocus.
bool IsClipboardKey(int32_t key)
{
    switch (key) {
    case 'a': case 'A': case 'c': case 'C': case 'v': case 'V': case 'x': case 'X': return true;
    default: return false;
    }
}

QV_Point Into(const QV_View* view, int32_t x, int32_t y)
{
    return QV_Point(x - view->Frame().left, y - view->Frame().top);
}

} // namespace

bool QV_Layer::NoButtonDown() const
{
    return !fWindow || !fWindow->AnyButtonDown();
}

// Where frames overlap, the view that comes first in the list wins.
QV_View* QV_Layer::ViewUnder(const QV_Point& point) const
{
    for (int32_t i = 0; i < CountViews(); ++i) {
        QV_View* view = ViewAt(i);
        if (view->Frame().Contains(point))
            return view;
    }
    return nullptr;
}

void QV_Layer::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    // While another button is held the old target stays, so a second press goes to the same view
    // even with the mouse over a different one.
    if (NoButtonDown())
        fMouseTarget = nullptr;
    if (!fMouseTarget)
        fMouseTarget = ViewUnder(QV_Point(x, y));
    if (!fMouseTarget)
        return;
    // A local copy, because the focus change may clear fMouseTarget or end the layer.
    QV_View* target = fMouseTarget;
    FocusFollowsPress(target);
    if (!IsLive(this) || !IsLive(target))
        return;
    const QV_Point local = Into(target, x, y);
    target->DispatchMouseDown(local.x, local.y, button, modifiers, event);
}

// A press on a view that does not accept the focus leaves it where it is. A disabled view that
// accepts it makes the old one lose the focus but does not receive it.
void QV_Layer::FocusFollowsPress(QV_View* pressed)
{
    if (fFocusView && fFocusView != pressed && pressed->AcceptsFocus())
        DropFocusView();
    if (pressed != fFocusView && pressed->AcceptsFocus() && pressed->IsEnabled())
        pressed->SetFocus(true);
}

void QV_Layer::MouseDownOutside(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
}

void QV_Layer::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    if (fMouseTarget) {
        // The point may lie outside the view: with its left edge at 100, x = 80 arrives as -20.
        const QV_Point local = Into(fMouseTarget, x, y);
        fMouseTarget->DispatchMouseMoved(local.x, local.y, modifiers, event);
        return;
    }
    bool held = false;
    // Unlike a press, a move goes to each view whose frame holds the point, not just to the first.
    for (int32_t i = 0; i < CountViews(); ++i) {
        QV_View* view = ViewAt(i);
        if (!view->Frame().Contains(QV_Point(x, y)))
            continue;
        held = true;
        if (view->Cursor())
            view->ApplyCursorToWindow(view->Cursor());
        const QV_Point local = Into(view, x, y);
        view->DispatchMouseMoved(local.x, local.y, modifiers, event);
        if (!IsLive(this))
            return;
    }
    if (!held)
        SetHoverView(nullptr);
}

void QV_Layer::MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    QV_View* view = fMouseTarget;
    if (!view) {
        view = ViewUnder(QV_Point(x, y));
        if (!view)
            return;
        if (view->Cursor())
            view->ApplyCursorToWindow(view->Cursor());
    }
    const QV_Point local = Into(view, x, y);
    view->DispatchMouseWheel(distance, local.x, local.y, modifiers, event);
}

void QV_Layer::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    // Kept locally so that fMouseTarget can be cleared before the dispatch; the handler may delete
    // the layer, and no member may be touched after that.
    QV_View* target = fMouseTarget;
    if (!target)
        return;
    // The release still goes to the target that the last button held.
    if (NoButtonDown())
        fMouseTarget = nullptr;
    const QV_Point local = Into(target, x, y);
    target->DispatchMouseUp(local.x, local.y, button, modifiers, event);
}

void QV_Layer::FileDropped(const char* path, int32_t x, int32_t y, int32_t modifiers)
{
    QV_View* view = ViewUnder(QV_Point(x, y));
    if (!view)
        return;
    const QV_Point local = Into(view, x, y);
    view->FileDropped(path, local.x, local.y, modifiers);
}

void QV_Layer::Dropped(intptr_t value, int32_t x, int32_t y, int32_t modifiers)
{
    QV_View* view = ViewUnder(QV_Point(x, y));
    if (!view)
        return;
    const QV_Point local = Into(view, x, y);
    view->Dropped(value, local.x, local.y, modifiers);
}

void QV_Layer::SetHoverView(QV_View* view)
{
    QV_View* previous = fHoverView;
    // Set before the old view is called, so its handler already finds the new hover view. With a
    // button down the change is made without that call.
    fHoverView = view;
    if (previous == view || !previous || !NoButtonDown())
        return;
    // One last move tells the view that the mouse has left it.
    QV_Point where(-1, -1);
    if (fWindow)
        where = previous->WindowToLocal(fWindow->MousePosition());
    QV_Message event;
    previous->MouseMoved(where.x, where.y, 0, &event);
}

void QV_Layer::SetFocusView(QV_View* view)
{
    // Takes the focus from a view outside this layer's keeping, such as one in another layer. That
    // layer's fFocusView is not touched here; its DeliverKey drops the pointer once the view is no
    // longer focused.
    if (FocusedView && FocusedView != view && FocusedView != fFocusView) {
        QV_View* other = FocusedView;
        FocusedView = nullptr;
        other->LoseFocus();
    }
    if (fFocusView && fFocusView != view)
        DropFocusView();
    if (!view) {
        fFocusView = nullptr;
        FocusedView = nullptr;
        return;
    }
    if (fFocusView == view) {
        FocusedView = view;
        return;
    }
    if (view->AcceptsFocus() && view->IsEnabled()) {
        // Stored before SetFocus, so that a call back into this method with the same view ends in
        // the short branch above.
        fFocusView = view;
        if (!view->IsFocused())
            view->SetFocus(true);
    }
    FocusedView = fFocusView;
}

void QV_Layer::DropFocusView()
{
    QV_View* old = fFocusView;
    if (!old)
        return;
    fFocusView = nullptr;
    if (FocusedView == old)
        FocusedView = nullptr;
    old->LoseFocus();
}

QV_View* QV_Layer::ShortcutView() const
{
    if (fMainView || !fWindow)
        return fMainView;
    // Layers count from 1 at the bottom, and the bottom one has none below it, so the search
    // starts at 2. Layer 3 gets the main view of layer 2, even when that is null; lower layers are
    // not tried.
    for (int32_t i = 2; i <= fWindow->CountLayers(); ++i) {
        if (fWindow->LayerAt(i) == this)
            return fWindow->LayerAt(i - 1)->fMainView;
    }
    return nullptr;
}

void QV_Layer::KeyDown(int32_t key, int32_t modifiers)
{
    // Menu bars see the shortcuts wherever the focus is, except the clipboard keys of a text
    // field being edited.
    QV_View* shortcuts = ShortcutView();
    // During text editing Ctrl+S still reaches the shortcut view but Ctrl+C does not. Either way
    // the key then goes on to the code below.
    if ((modifiers & MODIFIER_CONTROL) && shortcuts && !(ActiveTextControl && IsClipboardKey(key))) {
        shortcuts->KeyDown(key, modifiers);
        if (!IsLive(this))
            return;
    }
    if (UsesTabNavigation() && key == KEY_TAB)
        MoveFocusByTab((modifiers & MODIFIER_SHIFT) != 0);
    else
        DeliverKey(key, modifiers, true);
}

void QV_Layer::KeyUp(int32_t key, int32_t modifiers)
{
    DeliverKey(key, modifiers, false);
}

void QV_Layer::DeliverKey(int32_t key, int32_t modifiers, bool down)
{
    QV_View* receiver = fFocusView;
    // The view lost the focus without this layer being told. This key is dropped, and the next one
    // looks for a focused view among the top-level ones.
    if (receiver && !receiver->IsFocused()) {
        fFocusView = nullptr;
        return;
    }
    if (!receiver) {
        for (int32_t i = 0; i < CountViews() && !receiver; ++i) {
            if (ViewAt(i)->IsFocused())
                receiver = ViewAt(i);
        }
        if (!receiver)
            return;
        fFocusView = receiver;
    }
    if (down)
        receiver->KeyDown(key, modifiers);
    else
        receiver->KeyUp(key, modifiers);
}

void QV_Layer::MoveFocusByTab(bool backwards)
{
    const int32_t count = CountViews();
    const int32_t step = backwards ? -1 : 1;
    const int32_t first = backwards ? count - 1 : 0;
    int32_t start = first;
    for (int32_t i = 0; i < count; ++i) {
        if (ViewAt(i)->HasFocusWithin()) {
            // A view that is itself focused is passed over; one with the focus deeper inside is
            // asked again, as it may hold a further stop. With three views and the last one
            // focused, start is 3, the first search does not run and the second begins at 0.
            start = ViewAt(i)->IsFocused() ? i + step : i;
            break;
        }
    }
    QV_View* found = nullptr;
    for (int32_t i = start; !found && i >= 0 && i < count; i += step)
        found = ViewAt(i)->NextFocusable(backwards);
    if (!found) {
        // Past the end: the focus goes, and the search starts again from the other end.
        DropFocusView();
        for (int32_t i = first; !found && i >= 0 && i < count; i += step)
            found = ViewAt(i)->NextFocusable(backwards);
    }
    if (found)
        SetFocusView(found);
}
