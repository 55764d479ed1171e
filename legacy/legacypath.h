// The paths of older documents, which were written on a system whose separator is '\'.
#pragma once

#include "framework/core/forward.h"

namespace kavo_v4 {

// Reads a quoted path of at most 255 characters. Read from a file, a path that is not empty,
// holds no '\' and does not begin with '/' names a file beside the document, and is joined to
// the folder of the stream's file; every other path stays as read. A path with a '\' is kept as
// the older system wrote it and will not open here, like any missing file.
bool ReadLegacyPath(QV_IoStream& stream, QV_Path& path);

} // namespace kavo_v4
