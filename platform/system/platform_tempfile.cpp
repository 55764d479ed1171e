// Private temporary folder and exclusive temporary files over mkdir, lstat and mkostemp.
#include "platform/system/platform_tempfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The folder of an owner-only file: a real folder of this user. Others may list it (the
// per-user settings folder is made with the default mode); the file itself is closed to them.
bool IsOwnFolder(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 022) == 0;
}

std::string FolderOf(const char* path)
{
    std::string text(path);
    std::size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : text.substr(0, slash);
}

bool WriteAll(int fd, const void* bytes, std::size_t count)
{
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t written = write(fd, next, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool WriteOwnerOnlyFile(const char* path, const void* bytes, std::size_t count)
{
    if (!path || !*path || (!bytes && count))
        return false;
    const std::string folder = FolderOf(path);
    if (!IsOwnFolder(folder))
        return false;
    std::string pattern = std::string(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, bytes, count) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || std::rename(name.data(), path) != 0) {
        unlink(name.data());
        return false;
    }
    return true;
}

bool ReadOwnerOnlyFile(const char* path, std::string& bytes)
{
    bytes.clear();
    if (!path || !*path || !IsOwnFolder(FolderOf(path)))
        return false;
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
    char buffer[4096];
    while (ok) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

int FileMode(const char* path)
{
    struct stat info;
    if (!path || lstat(path, &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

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

std::string CreateTempFile(const char* folder, const char* prefix, const char* suffix)
{
    if (!folder || !*folder)
        return std::string();
    const std::string ending = suffix ? suffix : "";
    std::string pattern = std::string(folder) + "/" + (prefix ? prefix : "") + "XXXXXX" + ending;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // mkostemps opens with O_CREAT | O_EXCL and mode 0600.
    int fd = mkostemps(name.data(), static_cast<int>(ending.size()), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    close(fd);
    return std::string(name.data());
}

std::string CreateTempFolder(const char* parent, const char* prefix)
{
    if (!parent || !*parent)
        return std::string();
    std::string pattern = std::string(parent) + "/" + (prefix ? prefix : "") + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // mkdtemp makes the folder with mode 0700 and fails on any name already taken.
    if (!mkdtemp(name.data()))
        return std::string();
    return std::string(name.data());
}

bool RemoveTempFolder(const char* folder)
{
    if (!folder || !*folder || !IsPrivateFolder(folder))
        return false;
    int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    DIR* listing = fdopendir(folderFd);
    if (!listing) {
        close(folderFd);
        return false;
    }
    while (const dirent* entry = readdir(listing)) {
        struct stat info;
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
            unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(listing);
    return rmdir(folder) == 0;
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
