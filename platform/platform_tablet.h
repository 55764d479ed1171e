// Whether a pen tablet with pressure is attached to the desktop the program runs on.
#pragma once

namespace Platform {

// True when the X display named by DISPLAY offers the XInput 2 extension and one of its
// pointer devices reports pressure; false without a display, without XInput 2, or when no
// device has a pressure axis. The first window then opens the pen input on its own connection.
bool TabletInterfacePresent();

} // namespace Platform
