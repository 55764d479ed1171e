// The plain-text log of the library's shader work. The log file starts as
// "debugShaderPreview.log" in the base library's folder of path type 0.
#pragma once

#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

class BPath;

// An empty path goes back to the default file.
VANTOR_EXPORT void VTShaderDebugSetLogFile(const BPath& path);
// Starts a fresh log with its title line.
VANTOR_EXPORT void VTShaderFileDebugReset();
// Writes only when the host asks for shader logging.
VANTOR_EXPORT void VTShaderDebug(const char* format, ...);
VANTOR_EXPORT void VTShaderFileDebug(const char* format, ...);
// The current local time as asctime gives it, line break included.
VANTOR_EXPORT BString VTShaderFileDebugTime();
