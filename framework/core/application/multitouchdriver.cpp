// LoadMultiTouchDriver and UnloadMultiTouchDriver. The driver is our own touch layer over the
// window system: nothing is looked up in a library by name.
#include "framework/core/application/multitouchdriver.h"

#include <atomic>

namespace {

int UnboundAttach(Platform::TouchAttachCallback, void*)
{
    return 0;
}

int UnboundDetach(Platform::TouchDetachCallback, void*)
{
    return 0;
}

int UnboundFingerRead(int, const Platform::TouchRect*, int, Platform::TouchFingerCallback, void*)
{
    return 0;
}

const Platform::TouchDriver kUnbound = { nullptr, nullptr, UnboundAttach, UnboundDetach, UnboundFingerRead };

std::atomic<const Platform::TouchDriver*> gSource { nullptr };

bool IsComplete(const Platform::TouchDriver& driver)
{
    return driver.Initialize && driver.Quit && driver.RegisterAttachCallback && driver.RegisterDetachCallback
        && driver.RegisterFingerReadCallback;
}

} // namespace

Platform::TouchDriver gMultiTouchDriver = kUnbound;

void SetMultiTouchDriverSource(const Platform::TouchDriver* driver)
{
    gSource = driver;
}

bool LoadMultiTouchDriver()
{
    const Platform::TouchDriver* source = gSource;
    const Platform::TouchDriver& driver = source ? *source : Platform::SystemTouchDriver();
    if (!IsComplete(driver)) {
        UnloadMultiTouchDriver();
        return false;
    }
    gMultiTouchDriver = driver;
    return true;
}

void UnloadMultiTouchDriver()
{
    gMultiTouchDriver = kUnbound;
}
