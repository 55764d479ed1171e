// A file path, and the paths of the program's own folders.
#pragma once

#include "platform/brevik/brevik_export.h"
#include "platform/brevik/bstring.h"

class BREVIK_EXPORT BPath {
public:
    BPath() = default;
    explicit BPath(const char* fullPath) : fFullPath(fullPath) {}
    virtual ~BPath() = default;

    const BString& GetFullPath() const { return fFullPath; }

protected:
    BString fFullPath;
};

// A file name inside one of the program's folders. Path type 0, the only one, is the per-user
// cache folder: $XDG_CACHE_HOME (when it is an absolute path), else the user's ".cache" folder in
// $HOME, followed by "vantor". The folder is made when a file is first written there (BFile makes
// the missing folders of a path it writes). Any other type gives the bare file name.
class BREVIK_EXPORT BGorvePath : public BPath {
public:
    BGorvePath(const char* fileName, int pathType);
};

// The folder, ending in "/", of the program or shared library whose code holds address; empty
// when it cannot be told.
BREVIK_EXPORT BString BLibraryFolderOf(const void* address);
