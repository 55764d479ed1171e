// Containment in the library folder, links resolved.
#include "library/libraryfolder.h"

Platform::PathKind ResolveInsideFolder(const char* path, const std::string& resolvedFolder, std::string* resolved)
{
    if (resolvedFolder.empty() || !path || !*path)
        return Platform::PATH_MISSING;
    std::string full;
    Platform::PathKind kind = Platform::ResolvePath(path, &full);
    if (kind == Platform::PATH_MISSING)
        return kind;
    bool inside = full == resolvedFolder
        || (full.compare(0, resolvedFolder.size(), resolvedFolder) == 0 && full.size() > resolvedFolder.size()
            && (full[resolvedFolder.size()] == '/' || resolvedFolder == "/"));
    if (!inside)
        return Platform::PATH_MISSING;
    if (resolved)
        *resolved = full;
    return kind;
}
