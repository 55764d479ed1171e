// QV_Layer: one plane of a native window with its own back image, stacked with the others.
#pragma once

#include <cstdint>

#include "framework/core/application/qv_handler.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/qv_platformimage.h"

class QV_Wnd;
class QV_View;

// How a layer follows its window's resizes: an edge with its flag keeps its distance to the
// window's edge on that side.
enum LayerFollowFlag {
    FOLLOW_LEFT = 1,
    FOLLOW_TOP = 2,
    FOLLOW_RIGHT = 4,
    FOLLOW_BOTTOM = 8,
};

// A layer is built off-window, then put on one by QV_Wnd::AddLayer, which attaches and draws
// it; RemoveLayer takes it off again. The window owns the layers it holds, except popups.
// Views arrive with the view framework; until then the view fields stay empty and the view
// steps of the operations below have nothing to do.
class QV_Layer : public QV_Handler {
public:
    explicit QV_Layer(int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP);
    // Takes the layer off its window when it is still on one.
    ~QV_Layer() override;

    // Passes the message to the window's HandleMessage; dropped without a window.
    void HandleMessage(QV_Message* message) override;
    // Copies that part (layer coordinates, inclusive) of the back image to the window, where
    // no layer above covers it.
    virtual void InvalidateRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void Attach();
    virtual void Detach();
    virtual void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);
    virtual void FitToViews();
    virtual void PanelDocked(QV_Handler* panel);
    virtual void PanelUndocked(QV_Handler* panel);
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

    QV_Wnd* Window() const { return fWindow; }
    bool IsAttached() const { return fAttached; }
    int32_t FollowFlags() const { return fFollowFlags; }
    void SetFollowFlags(int32_t flags) { fFollowFlags = flags; }
    QV_PlatformImage& BackImage() { return fBackImage; }
    // The view that receives keys; null when none.
    QV_View* FocusView() const { return fFocusView; }

protected:
    friend class QV_Wnd;

    // Allocates the back image at the frame's size and fills it with "WindowBackground".
    void AllocateBackImage();

    bool fAttached;
    // Set by the window that holds the layer; null while off-window.
    QV_Wnd* fWindow;
    QV_Rect fFrame;
    int32_t fFollowFlags;
    QV_PlatformImage fBackImage;
    QV_Graphics fGraphics;
    QV_View* fMouseTarget;
    QV_View* fHoverView;
    QV_View* fFocusView;
    QV_View* fMainView;
};
