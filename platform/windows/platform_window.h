// Native top-level windows: one SDL window each, shown through a streaming texture that holds
// the window's 32-bit client image.
#pragma once

#include <cstdint>

namespace Platform {

struct NativeWindow;

// Opens the window system's video part (counted: every true answer needs one StopVideo). The
// display connection can fail now and then when it was closed just before (seen with Xvfb);
// a few attempts are made.
bool StartVideo();
// Whether windows can be shown: the video driver starts, and it is a display, not a headless
// stand-in the library fell back to on its own (one asked for through SDL_VIDEODRIVER counts).
bool DisplayAvailable();
// Closes one count; the last one of everything SDL keeps open also releases SDL itself.
void StopVideo();

// How the window looks; the framework's window kinds choose one.
enum NativeWindowStyle {
    NATIVE_STYLE_DECORATED = 0,   // caption and frame (main windows, dialogs)
    NATIVE_STYLE_BORDERLESS = 1,  // popups, the splash
    NATIVE_STYLE_UTILITY = 2,     // palettes and modeless dialogs
};

struct NativeWindowSpec {
    NativeWindowStyle style = NATIVE_STYLE_DECORATED;
    bool resizable = false;
    bool inTaskBar = true;
    NativeWindow* owner = nullptr;  // a transient parent where the driver has one
    const char* title = "";         // UTF-8
    int32_t x = 0;                  // client area in screen coordinates
    int32_t y = 0;
    int32_t width = 1;
    int32_t height = 1;
};

// Created hidden. Null when the display cannot make the window. Opens the video part of the
// window system for as long as any window lives.
NativeWindow* CreateNativeWindow(const NativeWindowSpec& spec);
void DestroyNativeWindow(NativeWindow* window);

// The number that events and posted records name the window by; never reused.
uint32_t NativeWindowId(const NativeWindow* window);
NativeWindow* NativeWindowFromId(uint32_t id);
// A pointer the owner keeps with the window (null at creation).
void SetNativeWindowData(NativeWindow* window, void* data);
void* NativeWindowData(const NativeWindow* window);

void ShowNativeWindow(NativeWindow* window);
void HideNativeWindow(NativeWindow* window);
// Brings the window to the front and gives it the keyboard focus.
void RaiseNativeWindow(NativeWindow* window);
void SetNativeWindowTitle(NativeWindow* window, const char* title);
// UTF-8; "" without a window. Valid until the title changes.
const char* NativeWindowTitle(const NativeWindow* window);

// The client area's top-left corner in screen coordinates and its size.
void NativeClientPosition(const NativeWindow* window, int32_t* x, int32_t* y);
void SetNativeClientPosition(NativeWindow* window, int32_t x, int32_t y);
void NativeClientSize(const NativeWindow* window, int32_t* width, int32_t* height);
void SetNativeClientSize(NativeWindow* window, int32_t width, int32_t height);
// The frame around the client area as the window manager draws it; all 0 where unknown.
void NativeFrameSize(const NativeWindow* window, int32_t* top, int32_t* left, int32_t* bottom, int32_t* right);
void SetNativeSizeLimits(NativeWindow* window, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                         int32_t maxHeight);

// A disabled window's input is dropped by the window procedure; the flag lives here because it
// is the native window's, as on systems that have it.
void SetNativeWindowEnabled(NativeWindow* window, bool enabled);
bool NativeWindowEnabled(const NativeWindow* window);

// Shows the client image: 32-bit pixels, B, G, R, A in memory, rows rowBytes apart from the
// top row (rowBytes may be negative for bottom-up images). False when nothing could be shown.
bool PresentNativeWindow(NativeWindow* window, const uint8_t* topRow, int32_t width, int32_t height,
                         int32_t rowBytes);
// The same when only the rectangle (inclusive corners) changed since the last time: only that
// part is taken from the image, unless the window has not shown an image of this size yet.
bool PresentNativeWindow(NativeWindow* window, const uint8_t* topRow, int32_t width, int32_t height,
                         int32_t rowBytes, int32_t changedLeft, int32_t changedTop, int32_t changedRight,
                         int32_t changedBottom);

// What the window shows at (x, y) of its client area, as B, G, R, A in one 32-bit value
// (0xAARRGGBB); false before anything was shown or outside. For tests and screenshots.
bool ShownPixel(NativeWindow* window, int32_t x, int32_t y, uint32_t* pixel);

} // namespace Platform
