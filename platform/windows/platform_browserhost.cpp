// The system's browser host: the page opens in the user's own web browser.
#include "platform/windows/platform_browserhost.h"

#include "platform/system/platform_desktop.h"

#include <strings.h>

namespace Platform {

namespace {

BrowserHostFactory gFactory = nullptr;

// The page lives in another program; there is nothing of it over the window to move or close.
class DesktopBrowserHost : public BrowserHost {
public:
    void MoveAndSize(int32_t, int32_t, int32_t, int32_t) override {}
};

// Callers decide which addresses may be shown; this only keeps anything but a page address
// (a program, an option, a script address) away from the opener should one slip through.
bool IsPageAddress(const char* address)
{
    if (strncasecmp(address, "http://", 7) != 0 && strncasecmp(address, "https://", 8) != 0 &&
        strncasecmp(address, "file://", 7) != 0)
        return false;
    for (const char* p = address; *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch < 0x20 || ch == 0x7f)
            return false;
    }
    return true;
}

BrowserHost* CreateDesktopHost(NativeWindow*, int32_t, int32_t, int32_t, int32_t, const char* address)
{
    if (!IsPageAddress(address) || !OpenWithDesktop(address))
        return nullptr;
    return new DesktopBrowserHost;
}

} // namespace

BrowserHost::~BrowserHost() = default;

void SetBrowserHostFactory(BrowserHostFactory factory)
{
    gFactory = factory;
}

BrowserHost* CreateBrowserHost(NativeWindow* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                               const char* address)
{
    if (!address)
        return nullptr;
    BrowserHostFactory factory = gFactory ? gFactory : CreateDesktopHost;
    return factory(parent, x, y, width, height, address);
}

} // namespace Platform
