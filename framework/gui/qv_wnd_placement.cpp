// QV_Wnd's placement: the first show restores "<name>_location" and "<name>_shape" from the
// per-user settings, every show pulls the window back onto the usable screen, destruction
// writes both keys again.
#include "framework/gui/qv_wnd.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/screenquery.h"
#include "platform/windows/platform_window.h"

namespace {

// How far a window pulled back onto the screen stays inside its right and bottom edges.
const int32_t kOnScreenMargin = 128;

// Succeeds only if both numbers parse: "640 480" gives 640 and 480, while "640" alone fails. The
// outputs are written only on success, so a caller's values survive a bad setting.
bool ReadTwoIntegers(const QV_Message& settings, const QV_String& key, int32_t* first, int32_t* second)
{
    const char* text = nullptr;
    if (!settings.GetString(key.Buffer(), text) || !text)
        return false;
    int a = 0, b = 0;
    if (std::sscanf(text, "%d %d", &a, &b) != 2)
        return false;
    *first = a;
    *second = b;
    return true;
}

void WriteTwoIntegers(QV_Message& settings, const QV_String& key, int32_t first, int32_t second)
{
    // Two 32-bit numbers of up to 11 characters, a space and the terminator need 24 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", static_cast<int>(first), static_cast<int>(second));
    settings.Set(key.Buffer(), text);
}

} // namespace

void QV_Wnd::Show()
{
    if (fFirstShow) {
        // Cleared before Startup runs, so a Show called from there does not start the window a
        // second time.
        fFirstShow = false;
        // The saved place and size are applied before Startup, which therefore already finds the
        // restored window.
        RestorePlacement();
        Lock();
        Startup();
        ReleaseLock();
    }
    ApplySizeLimits();
    // Runs after the size limits and before the window appears, so it is not first seen off
    // screen.
    PullOntoScreen();
    Platform::ShowNativeWindow(fNativeWindow);
    Platform::RaiseNativeWindow(fNativeWindow);
}

void QV_Wnd::RestorePlacement()
{
    if (!gApp || !fNativeWindow)
        return;
    int32_t first = 0, second = 0;
    if (!fLocationKeyName.IsEmpty() &&
        ReadTwoIntegers(gApp->fUserSettings, fLocationKeyName + "_location", &first, &second)) {
        // The saved point is the frame's corner, but the platform call places the client area.
        // With a frame 8 wide at the left and 31 high at the top, a saved "100 100" puts the
        // client at 108,131.
        int32_t top = 0, left = 0;
        Platform::NativeFrameSize(fNativeWindow, &top, &left, nullptr, nullptr);
        Platform::SetNativeClientPosition(fNativeWindow, first + left, second + top);
    }
    if (!fShapeKeyName.IsEmpty() && ReadTwoIntegers(gApp->fUserSettings, fShapeKeyName + "_shape", &first, &second))
        SetClientSize(first, second);
}

// Only the frame's top-left corner is tested. A window whose corner is on the screen stays put,
// even if the rest hangs over an edge.
void QV_Wnd::PullOntoScreen()
{
    if (!fNativeWindow)
        return;
    const QV_Rect usable = GetVirtualScreenRect();
    if (usable.right < usable.left || usable.bottom < usable.top)
        return;
    int32_t clientX = 0, clientY = 0, top = 0, left = 0;
    Platform::NativeClientPosition(fNativeWindow, &clientX, &clientY);
    Platform::NativeFrameSize(fNativeWindow, &top, &left, nullptr, nullptr);
    int32_t x = clientX - left;
    int32_t y = clientY - top;
    if (usable.Contains(QV_Point(x, y)))
        return;
    // On a screen from 0 to 1919, an x of 2500 becomes 1919 - 128 = 1791, and an x of -50 becomes
    // 0. Both axes are limited once either is outside.
    x = x < usable.left ? usable.left : std::min(x, usable.right - kOnScreenMargin);
    y = y < usable.top ? usable.top : std::min(y, usable.bottom - kOnScreenMargin);
    Platform::SetNativeClientPosition(fNativeWindow, x + left, y + top);
}

// Stores the frame's corner and the client's size, the same pair RestorePlacement reads back. Each
// has its own key name, and an empty name leaves that part unsaved.
void QV_Wnd::SaveLocation()
{
    if (fNativeWindow && gApp) {
        if (!fLocationKeyName.IsEmpty()) {
            int32_t clientX = 0, clientY = 0, top = 0, left = 0;
            Platform::NativeClientPosition(fNativeWindow, &clientX, &clientY);
            Platform::NativeFrameSize(fNativeWindow, &top, &left, nullptr, nullptr);
            WriteTwoIntegers(gApp->fUserSettings, fLocationKeyName + "_location", clientX - left, clientY - top);
        }
        QV_Rect client = ClientRect();
        if (!fShapeKeyName.IsEmpty() && client.right >= client.left && client.bottom >= client.top)
            WriteTwoIntegers(gApp->fUserSettings, fShapeKeyName + "_shape", client.right - client.left + 1,
                             client.bottom - client.top + 1);
    }
}

void QV_Wnd::Center()
{
    const QV_Rect usable = GetScreenRect();
    if (!fNativeWindow || usable.right < usable.left)
        return;
    int32_t width = 0, height = 0, top = 0, left = 0;
    Platform::NativeClientSize(fNativeWindow, &width, &height);
    Platform::NativeFrameSize(fNativeWindow, &top, &left, nullptr, nullptr);
    // The edges are inclusive, hence the 1: on a screen from 0 to 1919, a client 800 wide gives
    // (1920 - 800) / 2 = 560.
    const int32_t x = usable.left + (usable.right - usable.left + 1 - width) / 2;
    const int32_t y = usable.top + (usable.bottom - usable.top + 1 - height) / 2;
    Platform::SetNativeClientPosition(fNativeWindow, x + left, y + top);
}

// Takes the position of the frame's corner, as FrameOrigin returns it, so passing that result back
// leaves the window where it is.
void QV_Wnd::MoveTo(int32_t x, int32_t y)
{
    if (!fNativeWindow)
        return;
    int32_t top = 0, left = 0;
    Platform::NativeFrameSize(fNativeWindow, &top, &left, nullptr, nullptr);
    Platform::SetNativeClientPosition(fNativeWindow, x + left, y + top);
}

QV_Point QV_Wnd::FrameOrigin() const
{
    if (!fNativeWindow)
        return QV_Point(0, 0);
    int32_t clientX = 0, clientY = 0, top = 0, left = 0;
    Platform::NativeClientPosition(fNativeWindow, &clientX, &clientY);
    Platform::NativeFrameSize(fNativeWindow, &top, &left, nullptr, nullptr);
    return QV_Point(clientX - left, clientY - top);
}

void QV_Wnd::SetClientSize(int32_t width, int32_t height)
{
    if (!fNativeWindow || width <= 0 || height <= 0)
        return;
    Platform::SetNativeClientSize(fNativeWindow, width, height);
    // The system reports the new size later; the window follows at once, as a synchronous
    // size message would make it.
    Platform::NativeClientSize(fNativeWindow, &width, &height);
    // HandleSize works under the window's mutex, as it does within WindowProcedure.
    // RestorePlacement gets here from Show before Show takes the lock.
    Lock();
    HandleSize(width, height);
    ReleaseLock();
}

// Also refreshes fLastClientRect. When there is no native window or its client area is empty, the
// last known rectangle is returned instead. The edges are inclusive, so a width of 800 gives a
// right edge of 799.
QV_Rect QV_Wnd::ClientRect()
{
    int32_t width = 0, height = 0;
    if (fNativeWindow)
        Platform::NativeClientSize(fNativeWindow, &width, &height);
    if (width > 0 && height > 0)
        fLastClientRect = QV_Rect(0, 0, width - 1, height - 1);
    return fLastClientRect;
}

