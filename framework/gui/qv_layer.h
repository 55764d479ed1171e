// QV_Layer: one plane of a native window with its own back image, stacked with the others.
#pragma once

#include <cstdint>

#include "framework/core/application/qv_handler.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/qv_platformimage.h"

class QV_TextControl;
class QV_View;
class QV_Wnd;

// How a layer follows its window's resizes: an edge with its flag keeps its distance to the
// window's edge on that side.
enum LayerFollowFlag {
    FOLLOW_LEFT = 1,
    FOLLOW_TOP = 2,
    FOLLOW_RIGHT = 4,
    FOLLOW_BOTTOM = 8,
};

// The one view of the program that has the keyboard focus; null when none.
extern QV_View* FocusedView;
// The text field being edited, set by the field while it has the focus; null when none. While
// it is set, Ctrl with A, C, V or X stays with the field.
extern QV_TextControl* ActiveTextControl;
// Called, when set, as each view and each layer begins to be destroyed, whoever deletes it (a
// parent view, a popup button, a window). The script modules install it, so that their boxes
// of the object stop pointing at it.
extern void (*GuiObjectDestroyedHook)(const void* object);

// A layer is built off-window, filled with views, then put on a window by QV_Wnd::AddLayer,
// which attaches and draws it; RemoveLayer takes it off again. The window owns the layers it
// holds, except popups. The layer owns its top-level views.
//
// It routes the window's input to its views: a press picks the mouse target among the
// top-level views, which keeps the moves and the release until no button is down; keys go to
// the focus view, which may lie anywhere below the top-level views.
class QV_Layer : public QV_Handler {
public:
    explicit QV_Layer(int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP);
    // Deletes the views. A layer still on a window is taken off it first.
    ~QV_Layer() override;

    // Passes the message to the window's HandleMessage; dropped without a window.
    void HandleMessage(QV_Message* message) override;
    // Copies that part (layer coordinates, inclusive) of the back image to the window, where
    // no layer above covers it and no top-level view paints itself.
    virtual void InvalidateRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void Attach();
    virtual void Detach();
    // Moves and sizes the top-level views by their follow flags.
    virtual void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);
    // One view, or a main view and one other, decide the layer's size; else nothing changes.
    virtual void FitToViews();
    virtual void PanelDocked(QV_Handler* panel);
    virtual void PanelUndocked(QV_Handler* panel);
    // Copies the part to the screen, then every top-level view refreshes.
    virtual void RedrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Points are in layer coordinates; the event record keeps "where" in window coordinates.
    virtual void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);
    // A press outside the frame while this is the top layer; menus and tool tips close here.
    virtual void MouseDownOutside(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);
    virtual void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event);
    virtual void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event);
    virtual void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event);
    virtual void KeyDown(int32_t key, int32_t modifiers);
    virtual void KeyUp(int32_t key, int32_t modifiers);
    virtual void FileDropped(const char* path, int32_t x, int32_t y, int32_t modifiers);
    virtual void Dropped(intptr_t value, int32_t x, int32_t y, int32_t modifiers);
    virtual void RenderViews();
    // Whether a window with this layer above its bottom layer may not close.
    virtual bool BlocksClose();
    // Popups (menus, tool tips) belong to whoever opened them, not to the window.
    virtual bool IsPopup();
    virtual bool UsesTabNavigation();
    virtual void PrepareMenus();

    // Moves the frame's top-left corner keeping its size.
    void MoveTo(int32_t x, int32_t y);
    // Nothing when the size is unchanged; else a new back image filled with
    // "WindowBackground", and on a window the layer is attached and drawn in full.
    void Resize(int32_t height, int32_t width);
    // (0, 0, width - 1, height - 1).
    QV_Rect Bounds() const;
    // In window coordinates.
    QV_Rect Frame() const { return fFrame; }
    int32_t Width() const { return fFrame.right - fFrame.left + 1; }
    int32_t Height() const { return fFrame.bottom - fFrame.top + 1; }
    // The layer's graphics context aimed at the back image with its state reset; null when the
    // image has no pixels.
    QV_Graphics* BeginDrawing();
    void InvalidateAll();

    // Top-level views, in the order added; the layer deletes them. AddView attaches the view
    // when the layer is attached.
    void AddView(QV_View* view);
    // Takes the view out of the layer without deleting it; whichever view it is, the layer's
    // focus view loses the focus.
    void RemoveView(QV_View* view);
    int32_t CountViews() const { return fViews.CountItems(); }
    QV_View* ViewAt(int32_t index) const;
    // Puts the view at (0, 0) across the layer's width and adds it.
    void SetMainView(QV_View* view);
    QV_View* MainView() const { return fMainView; }
    // Moves the keyboard focus to the view (null: to none).
    void SetFocusView(QV_View* view);
    // The view that last received a move; a view it leaves is told with one last move.
    void SetHoverView(QV_View* view);
    QV_View* HoverView() const { return fHoverView; }
    QV_View* MouseTarget() const { return fMouseTarget; }
    QV_Graphics& Graphics() { return fGraphics; }

    QV_Wnd* Window() const { return fWindow; }
    bool IsAttached() const { return fAttached; }
    int32_t FollowFlags() const { return fFollowFlags; }
    void SetFollowFlags(int32_t flags) { fFollowFlags = flags; }
    QV_PlatformImage& BackImage() { return fBackImage; }
    // The view that receives keys; null when none.
    QV_View* FocusView() const { return fFocusView; }

protected:
    friend class QV_Wnd;
    friend class QV_View;

    // Allocates the back image at the frame's size and fills it with "WindowBackground".
    void AllocateBackImage();
    // Points the graphics context at the pixels with its drawing state reset; false when they
    // cannot be a target.
    bool AimGraphics(const QV_PixelBuffer& pixels);
    void RemoveFromList(QV_View* view);
    // Whether no mouse button is down in the window (always so off-window).
    bool NoButtonDown() const;
    // The first top-level view whose frame holds the point; null when none.
    QV_View* ViewUnder(const QV_Point& point) const;
    // The press on a view moves the focus to it when it takes the focus.
    void FocusFollowsPress(QV_View* pressed);
    // The focus view gives up the focus and the layer has none.
    void DropFocusView();
    // The main view that sees control keys first: the layer's own, else the one of the layer
    // below when this is not the bottom layer.
    QV_View* ShortcutView() const;
    void MoveFocusByTab(bool backwards);
    void DeliverKey(int32_t key, int32_t modifiers, bool down);
    // Forgets every reference to the view, which is going away.
    void ForgetView(const QV_View* view);

    bool fAttached;
    // Set by the window that holds the layer; null while off-window.
    QV_Wnd* fWindow;
    QV_Rect fFrame;
    int32_t fFollowFlags;
    QV_PlatformImage fBackImage;
    QV_Graphics fGraphics;
    // The top-level views; the layer deletes them.
    QV_ArrayList fViews;
    QV_View* fMouseTarget;
    QV_View* fHoverView;
    QV_View* fFocusView;
    QV_View* fMainView;
};
