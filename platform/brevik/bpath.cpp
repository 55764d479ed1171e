// Paths of the program's folders.
#include "platform/brevik/bpath.h"

#include <cstdlib>

namespace {

BString CacheFolder()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome && cacheHome[0] == '/')
        return BString(cacheHome);
    const char* home = std::getenv("HOME");
    BString folder(home ? home : "");
    folder.Append("/.cache");
    return folder;
}

} // namespace

BGorvePath::BGorvePath(const char* fileName, int pathType)
{
    if (pathType == 0) {
        fFullPath = CacheFolder();
        fFullPath.Append("/vantor/");
    }
    fFullPath.Append(fileName);
}
