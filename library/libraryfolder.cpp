// Containment in the library folder, links resolved, and plain entry names.
#include "library/libraryfolder.h"

#include "platform/system/platform_file.h"

#include <cstring>

Platform::PathKind ResolveInsideFolder(const char* path, const std::string& resolvedFolder, std::string* resolved)
{
    if (resolvedFolder.empty() || !path || !*path)
        return Platform::PATH_MISSING;
    // What the path finally names, its own links followed too; then the platform's rule for
    // the folder that holds it.
    std::string full;
    Platform::PathKind kind = Platform::ResolvePath(path, &full);
    if (kind == Platform::PATH_MISSING)
        return kind;
    if (full != resolvedFolder && !Platform::IsInsideFolder(full.c_str(), resolvedFolder.c_str()))
        return Platform::PATH_MISSING;
    if (resolved)
        *resolved = full;
    return kind;
}

bool IsPlainEntryName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}
