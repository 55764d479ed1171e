// Browser hosts: a web page shown for a rectangle of a window's client area.
#pragma once

#include <cstdint>

namespace Platform {

struct NativeWindow;

// One page, shown for as long as the host lives; deleting the host closes what it shows.
// Rectangles are in the parent window's client coordinates.
class BrowserHost {
public:
    virtual ~BrowserHost();
    virtual void MoveAndSize(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

// Makes a host that shows the address over the rectangle of the parent window (which may be
// null where the host needs none); null when it cannot show the page.
using BrowserHostFactory = BrowserHost* (*)(NativeWindow* parent, int32_t x, int32_t y, int32_t width,
                                            int32_t height, const char* address);

// Tests install hosts that record their calls; null brings back the system's host.
void SetBrowserHostFactory(BrowserHostFactory factory);

// The installed host, else the system's. Here the system's host shows the page in the user's
// own web browser: making it hands the address once to the desktop's opener, as one argument
// (only http, https and file addresses); moving, sizing and deleting it change nothing on the
// desktop. Null when the address is refused or the opener does not take it.
BrowserHost* CreateBrowserHost(NativeWindow* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                               const char* address);

} // namespace Platform
