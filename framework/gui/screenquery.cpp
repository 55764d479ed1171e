// The screen queries that windows use to place themselves.
#include "framework/gui/screenquery.h"

#include "platform/windows/platform_screen.h"

namespace {

QV_Rect UsableRect(bool haveScreen, const Platform::ScreenBounds& screen)
{
    // Both callers pass the struct even when their query failed, so the flag is tested before any
    // of its fields is read.
    if (!haveScreen)
        return QV_Rect(0, 0, -1, -1);
    // The size is kept but the origin is dropped: a display spanning -1280 to 1920 gives left 0
    // and right 3199.
    QV_Rect rect(0, 0, screen.right - screen.left - 1, screen.bottom - screen.top - 1);
    Platform::ScreenBounds bar;
    if (!Platform::TaskBarBounds(&bar))
        return rect;
    return TrimScreenToTaskBar(rect, bar.left, bar.top, bar.right, bar.bottom);
}

}  // namespace

int32_t GetScreenDepthClass()
{
    switch (Platform::DesktopBitsPerPixel()) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    default: return 4;
    }
}

QV_Rect GetVirtualScreenRect()
{
    Platform::ScreenBounds screen;
    const bool haveScreen = Platform::VirtualScreenBounds(&screen);
    return UsableRect(haveScreen, screen);
}

QV_Rect GetScreenRect()
{
    Platform::ScreenBounds screen;
    const bool haveScreen = Platform::PrimaryScreenBounds(&screen);
    return UsableRect(haveScreen, screen);
}

QV_Rect TrimScreenToTaskBar(QV_Rect screen, int32_t barLeft, int32_t barTop, int32_t barRight,
                            int32_t barBottom)
{
    // The four tests are independent, so each edge is decided on its own. A bar at 0, 0, 1920, 40
    // passes only the barBottom test, and top becomes 40, the first row below the bar.
    if (barRight < 640)
        screen.left = barRight;
    if (barBottom < 480)
        screen.top = barBottom;
    if (barLeft > 32)
        screen.right = barLeft;
    if (barTop > 32)
        screen.bottom = barTop;
    return screen;
}
