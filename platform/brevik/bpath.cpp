// Paths of the program's folders, and the folder of the code at an address.
#include "platform/brevik/bpath.h"

#include <cstdlib>
#include <string>

#include <dlfcn.h>

namespace {

// Builds file paths in the per-user cache folder and finds the folder that a piece of loaded code
// came from.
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

BString BLibraryFolderOf(const void* address)
{
    Dl_info info{};
    // Only an absolute name passes, so the search for the last slash below cannot fail.
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || info.dli_fname[0] != '/')
        return BString("");
    std::string file = info.dli_fname;
    // The + 1 keeps the slash: "/usr/lib/libx.so" gives "/usr/lib/".
    return BString(file.substr(0, file.rfind('/') + 1).c_str());
}
