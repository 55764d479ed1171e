// QV_View: a rectangle in a window layer or in another view, the unit of layout, drawing and input.
#pragma once

#include <cstdint>

#include "framework/core/application/qv_handler.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/gui/qv_layer.h"

class QV_Cursor;
class QV_Graphics;
class QV_Wnd;

// Views form trees: a layer holds the top-level views, a view its children, and each deletes
// what it holds. The frame is in the parent's coordinates (the layer's for a top-level view);
// "view coordinates" put (0, 0) on the view's own top-left corner.
//
// A press goes to the view under the point and stays with it (the mouse child chain) until the
// last button of that press is released, wherever the mouse goes meanwhile.
class QV_View : public QV_Handler {
public:
    // How a view follows its parent's resizes (the layer's flags have the same values).
    static constexpr int32_t FOLLOW_LEFT = ::FOLLOW_LEFT;
    static constexpr int32_t FOLLOW_TOP = ::FOLLOW_TOP;
    static constexpr int32_t FOLLOW_RIGHT = ::FOLLOW_RIGHT;
    static constexpr int32_t FOLLOW_BOTTOM = ::FOLLOW_BOTTOM;
    // Where a layout view puts a view in the room it has.
    static constexpr int32_t ALIGN_LEFT = 0;
    static constexpr int32_t ALIGN_TOP = 0;
    static constexpr int32_t ALIGN_CENTER = 1;
    static constexpr int32_t ALIGN_RIGHT = 2;
    static constexpr int32_t ALIGN_BOTTOM = 2;
    static constexpr int32_t ALIGN_FILL = 3;

    // The frame starts as (0, 0, 31, 31) with no preferred size, enabled and unfocused.
    explicit QV_View(int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP);
    // Deletes the children. Every reference that the layer, the parent and the program keep to
    // this view goes with it, so a view deleted anywhere in a tree leaves nothing dangling.
    ~QV_View() override;

    // To the parent view, else to the layer; dropped without either.
    void HandleMessage(QV_Message* message) override;
    virtual void SetSize(int32_t width, int32_t height);
    virtual void SetSizeQuietly(int32_t width, int32_t height);
    // Forgets the preferred size, so that this SetSize sets it again.
    virtual void ResetSize(int32_t width, int32_t height);
    // View coordinates; copies that part of the layer's back image to the screen.
    virtual void InvalidateRect(const QV_Rect& rect);
    virtual void Invalidate();
    virtual void AddChild(QV_View* child);
    // The layer came onto a window, or left it; the base tells every child.
    virtual void Attached();
    virtual void Detached();
    virtual QV_Point MinSize();
    // The stored preferred size; (-1, -1) while unset.
    virtual QV_Point PreferredSize();
    virtual QV_Point MaxSize();
    // Moves and sizes the children by their follow flags.
    virtual void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);
    virtual void Layout();
    virtual void ArrangeChildren();
    // Views that paint themselves draw to the screen here; the base refreshes the children.
    virtual void Refresh();
    // The base mouse operations pass the event on to the parent, in its coordinates.
    virtual void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);
    virtual void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event);
    virtual void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event);
    virtual void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);
    virtual void KeyDown(int32_t key, int32_t modifiers);
    virtual void KeyUp(int32_t key, int32_t modifiers);
    // The base passes the drop to the first child under the point.
    virtual void FileDropped(const char* path, int32_t x, int32_t y, int32_t modifiers);
    virtual void Dropped(intptr_t value, int32_t x, int32_t y, int32_t modifiers);
    // Draws the view into the layer's back image; the base renders the children.
    virtual void Render();
    virtual bool AcceptsFocus();
    virtual void FocusChanged(bool focused);
    virtual bool WantsReturn();
    virtual bool HandlesReturn();
    virtual void EnabledChanged(bool enabled);
    // Views that draw straight to the screen; their layer leaves them out when it copies.
    virtual bool PaintsItself();

    // Geometry. Conversions give the point back unchanged when the view is in no layer.
    QV_Point Origin() const { return QV_Point(fFrame.left, fFrame.top); }
    QV_Point Size() const { return QV_Point(Width(), Height()); }
    int32_t Width() const { return fFrame.right - fFrame.left + 1; }
    int32_t Height() const { return fFrame.bottom - fFrame.top + 1; }
    QV_Rect Bounds() const { return QV_Rect(0, 0, Width() - 1, Height() - 1); }
    // In the parent's coordinates.
    QV_Rect Frame() const { return fFrame; }
    // Moves the frame's top-left corner keeping the size; nothing else happens.
    void MoveTo(int32_t x, int32_t y);
    // The frame in layer coordinates.
    QV_Rect WindowRect() const;
    // The nearest layer up the parent chain; null while the tree is in none.
    QV_Layer* FindLayer() const;
    QV_Wnd* Window() const;
    QV_Point LocalToLayer(const QV_Point& point) const;
    QV_Point LayerToLocal(const QV_Point& point) const;
    QV_Rect RectToLayer(const QV_Rect& rect) const;
    // Window client coordinates.
    QV_Point LocalToWindow(const QV_Point& point) const;
    QV_Point WindowToLocal(const QV_Point& point) const;
    QV_Rect RectToWindow(const QV_Rect& rect) const;

    // Children stay in the order they were added; RemoveChild deletes nothing.
    void RemoveChild(QV_View* child);
    int32_t CountChildren() const { return fChildren.CountItems(); }
    QV_View* ChildAt(int32_t index) const;
    QV_View* Parent() const { return fParent; }
    // Set only for top-level views.
    QV_Layer* Layer() const { return fLayer; }

    // Nothing for a view that does not accept the focus.
    void SetFocus(bool focused);
    bool IsFocused() const { return fFocused; }
    // The children first; a disabled view gives up the focus.
    void Enable(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    // This view or any below it has its focused flag set.
    bool HasFocusWithin() const;
    // The next view below this one (or this one) that takes the focus with Tab; null when none.
    QV_View* NextFocusable(bool backwards);

    // Not owned. Shown at once when the window's last mouse position lies inside the view.
    void SetCursor(QV_Cursor* cursor);
    QV_Cursor* Cursor() const { return fCursor; }

    // The part of the layer's back image that the view covers and that its ancestors and the
    // layer show; null when nothing of it shows. Valid until the layer's image changes.
    const QV_PixelBuffer* LayerImage();
    // The layer's graphics context aimed at LayerImage with the view's (0, 0) on its top-left
    // corner, wherever the visible part starts; null when nothing shows.
    QV_Graphics* PrepareGraphics();

    // The layer hands its mouse target the press, the moves and the release through these.
    void DispatchMouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);
    void DispatchMouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event);
    void DispatchMouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event);
    void DispatchMouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);
    // The child that receives the mouse while a button is down (possibly this view); null
    // between presses.
    QV_View* MouseChild() const { return fMouseChild; }

    int32_t FollowFlags() const { return fFollowFlags; }
    void SetFollowFlags(int32_t flags) { fFollowFlags = flags; }
    int32_t Alignment() const { return fAlignment; }
    void SetAlignment(int32_t alignment) { fAlignment = alignment; }
    int32_t Indent() const { return fIndent; }
    void SetIndent(int32_t indent) { fIndent = indent; }

    // Where a frame goes when its parent's size changes by (dw, dh): both edges' flags stretch
    // it, the far edge's flag alone moves it, anything else keeps it.
    static QV_Rect FollowedFrame(const QV_Rect& frame, int32_t followFlags, int32_t dw, int32_t dh);

protected:
    friend class QV_Layer;

    // Clears the focused flag and tells a view that takes the focus.
    void LoseFocus();
    // A focused view that takes the focus gives it up: neither its layer nor the program keep
    // it as the focus any more, and it is told.
    void GiveUpFocus();
    // The first child whose frame holds the point (this view's coordinates); null when none.
    QV_View* ChildUnder(const QV_Point& point) const;
    // Makes the cursor the window's current one and applies it.
    void ApplyCursorToWindow(QV_Cursor* cursor);
    // The visible part in layer coordinates; false when nothing shows.
    bool VisibleRect(QV_Rect& visible) const;
    // Whether view is this view or lies below it.
    bool HoldsInTree(const QV_View* view) const;
    void ForgetInLayer();

    QV_Rect fFrame;
    int32_t fPreferredWidth;
    int32_t fPreferredHeight;
    int32_t fFollowFlags;
    int32_t fAlignment;
    int32_t fIndent;
    QV_Layer* fLayer;
    QV_View* fParent;
    bool fLeftDown;
    bool fMiddleDown;
    bool fRightDown;
    bool fFocused;
    bool fEnabled;
    // The child views; this view deletes them.
    QV_ArrayList fChildren;
    QV_View* fMouseChild;
    QV_Cursor* fCursor;
    QV_PixelBuffer fViewImage;
};
