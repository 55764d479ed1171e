// The library's containment rules: what a path names once every link is followed, and which
// names stay inside the folder they are joined to.
#pragma once

#include "platform/system/platform_desktop.h"

#include <string>

// The kind of what path names, every link, "." and ".." resolved, when that is the folder
// (given already resolved) or lies below it (a separator after the folder's path, so
// ".../LibraryOld" is not inside ".../Library"); PATH_MISSING otherwise, or when it names
// nothing. *resolved, when given, then holds the resolved path.
Platform::PathKind ResolveInsideFolder(const char* path, const std::string& resolvedFolder, std::string* resolved);

// Whether the name, joined to a folder, names an entry directly inside it: not empty, not "." or
// "..", without a separator ('/' or '\\') or a control character.
bool IsPlainEntryName(const char* name);
