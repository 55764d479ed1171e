// The desktop opener through xdg-open, started from an argument vector.
#include "platform/system/platform_desktop.h"

#include "platform/system/platform_program.h"

#include <sys/stat.h>

#include <cstdlib>

namespace Platform {

namespace {

const char kOpener[] = "xdg-open";
// Openers that do not hand over to the desktop run the chosen program themselves and end only
// with it, so a longer silence means the file is open.
const int kOpenerVerdictMs = 1000;

} // namespace

PathKind ResolvePath(const char* path, std::string* resolved)
{
    if (!path || !*path)
        return PATH_MISSING;
    char* real = realpath(path, nullptr);
    if (!real)
        return PATH_MISSING;
    std::string full(real);
    std::free(real);
    struct stat info;
    if (stat(full.c_str(), &info) != 0)
        return PATH_MISSING;
    if (resolved)
        *resolved = full;
    if (S_ISREG(info.st_mode))
        return PATH_FILE;
    if (S_ISDIR(info.st_mode))
        return PATH_FOLDER;
    return PATH_OTHER;
}

PathKind FileKind(const char* path, bool* isLink)
{
    if (isLink)
        *isLink = false;
    struct stat info;
    if (!path || !*path || lstat(path, &info) != 0)
        return PATH_MISSING;
    if (S_ISLNK(info.st_mode)) {
        if (isLink)
            *isLink = true;
        if (stat(path, &info) != 0)
            return PATH_MISSING;
    }
    if (S_ISREG(info.st_mode))
        return PATH_FILE;
    if (S_ISDIR(info.st_mode))
        return PATH_FOLDER;
    return PATH_OTHER;
}

bool OpenWithDesktop(const char* target)
{
    if (!target || !*target || target[0] == '-')
        return false;
    ChildProgram* opener = StartProgram({ kOpener, target });
    if (!opener)
        return false;
    int exitCode = 0;
    int state = WaitForProgram(opener, kOpenerVerdictMs, &exitCode);
    ReleaseProgram(opener);
    if (state == 1)
        return exitCode == 0;
    return state == 0;
}

std::string PluginTrustBaseFolder()
{
    return std::string();
}

} // namespace Platform
