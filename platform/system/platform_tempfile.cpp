// Private temporary folder and exclusive temporary files over mkdir, lstat and mkostemp.
#include "platform/system/platform_tempfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace Platform {

namespace {

// A folder may hold our temporary files when nobody else can have planted anything in it:
// a real folder (not a link to one), ours, with no access for group or others.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

bool MakePrivateFolder(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // mkdir fails on anything already there, a planted link included; lstat then judges it.
    mkdir(path.c_str(), 0700);
    return IsPrivateFolder(path);
}

std::string SystemTempBase()
{
    const char* base = std::getenv("TMPDIR");
    if (base && base[0] == '/')
        return base;
    return "/tmp";
}

} // namespace

std::string PrivateTempFolder(const char* fallbackParent)
{
    std::string folder = SystemTempBase() + "/velmo-studio-" + std::to_string(geteuid());
    if (MakePrivateFolder(folder))
        return folder;
    if (fallbackParent && *fallbackParent) {
        folder = std::string(fallbackParent) + "/Temp";
        if (MakePrivateFolder(folder))
            return folder;
    }
    return std::string();
}

std::string CreateTempFile(const char* folder, const char* prefix)
{
    if (!folder || !*folder)
        return std::string();
    std::string pattern = std::string(folder) + "/" + (prefix ? prefix : "") + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // mkostemp opens with O_CREAT | O_EXCL and mode 0600.
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    close(fd);
    return std::string(name.data());
}

// Works relative to the opened folder, so a folder swapped for a link while the listing runs
// cannot lead the removal elsewhere.
int RemoveFolderFiles(const char* folder, const std::function<bool(const char* name, int64_t ageSeconds)>& choose)
{
    if (!folder || !*folder || !choose)
        return 0;
    int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR* listing = fdopendir(folderFd);
    if (!listing) {
        close(folderFd);
        return 0;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        struct stat info;
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (choose(entry->d_name, now - static_cast<int64_t>(info.st_mtime))
            && unlinkat(folderFd, entry->d_name, 0) == 0)
            removed++;
    }
    closedir(listing);
    return removed;
}

} // namespace Platform
