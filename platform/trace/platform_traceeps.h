// The built-in tracer's EPS writer: traced splines as the simple Illustrator-style file that
// the vector import reads.
#pragma once

#include <string>

#include "platform/trace/platform_autotrace.h"

namespace Platform {

// The file's text: the header with the name as its title and "%%BoundingBox: llx lly urx ury",
// black as the fill colour, then for each shape its outlines as "x y m", "x y l" and
// "x1 y1 x2 y2 x y c" lines in the splines' own units, painted together by one "f".
std::string TraceEpsText(const TraceSplines& splines, const char* name, int llx, int lly, int urx, int ury);

// Writes that text into a new file at path, made for this user only; a file (or a link) that
// already stands there is never opened. False when the file cannot be made or written whole.
bool WriteTraceEps(const TraceSplines& splines, const char* path, const char* name, int llx, int lly, int urx,
                   int ury);

} // namespace Platform
