// Process services over Linux: /proc, the XDG environment, flock.
#include "platform/system/platform_process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace Platform {

// Answers where the program and the user's folders are, and keeps a lock that tells whether
// another instance runs. The folder functions try an XDG variable first and then build on
// HomeFolder; DocumentsFolder also reads user-dirs.dirs in the folder UserDataFolder gives.
// Failure is mostly told by an empty string, so callers must test for it before joining paths. An
// InstanceLock owns one descriptor, and the lock lasts from AcquireInstanceLock until
// ReleaseInstanceLock closes it or the process ends.
struct InstanceLock {
    int fd;
};

namespace {

// Unset and empty variables both come back as an empty string, so callers need only one test.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// XDG asks to ignore relative entries.
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string DocumentsFromUserDirs(const std::string& configFolder, const std::string& home)
{
    if (configFolder.empty())
        return std::string();
    std::ifstream file(configFolder + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        // Trailing blanks and a CR go first; otherwise the closing quote would not be the last
        // character and the quotes would stay in the value.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home "/home/u", "$HOME/Documents" becomes "/home/u/Documents".
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // The first matching line decides, even when its value is relative; the empty result then
        // sends DocumentsFolder on to its default.
        return IsAbsolute(value) ? value : std::string();
    }
    return std::string();
}

} // namespace

std::string ProgramFilePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink cuts a long target silently and adds no terminator, so a result that fills the
        // buffer may be incomplete and is read again with twice the room.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string UserDataFolder()
{
    std::string folder = Environment("XDG_CONFIG_HOME");
    if (IsAbsolute(folder))
        return folder;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string UserDesktopDataFolder()
{
    std::string folder = Environment("XDG_DATA_HOME");
    if (IsAbsolute(folder))
        return folder;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string SharedDataFolder()
{
    std::string list = Environment("XDG_CONFIG_DIRS");
    size_t start = 0;
    // The <= lets an empty list pass once: its entry is "", start becomes 1 and the default
    // follows. In "conf:/opt/xdg" the relative first entry is skipped and "/opt/xdg" is returned.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        if (IsAbsolute(entry))
            return entry;
        start = end + 1;
    }
    return "/etc/xdg";
}

std::string HomeFolder()
{
    return Environment("HOME");
}

std::string DocumentsFolder()
{
    std::string home = HomeFolder();
    std::string folder = Environment("XDG_DOCUMENTS_DIR");
    if (IsAbsolute(folder))
        return folder;
    folder = DocumentsFromUserDirs(UserDataFolder(), home);
    if (!folder.empty())
        return folder;
    return home.empty() ? std::string() : home + "/Documents";
}

std::string UserInterfaceLanguage()
{
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        std::string value = Environment(name);
        if (!value.empty())
            return value;
    }
    return std::string();
}

// Works on the text alone and resolves no links, so ".." drops the name before it even if that
// name is a link to elsewhere.
std::string AbsolutePath(const char* path)
{
    if (!path || !*path)
        return std::string();
    std::string full;
    if (path[0] != '/') {
        std::vector<char> buffer(4096);
        while (!getcwd(buffer.data(), buffer.size())) {
            // Any other failure gives the path back as it came, so the result can still be
            // relative.
            if (errno != ERANGE)
                return std::string(path);
            buffer.resize(buffer.size() * 2);
        }
        full = buffer.data();
        full += '/';
    }
    full += path;

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        // "/a//b/./../c" leaves the parts a and c, giving "/a/c"; a ".." at the root has nothing
        // to drop and is ignored.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? std::string("/") : result;
}

std::string CurrentFolder()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return std::string(buffer.data());
        // Doubling from 256 reaches 1048576, which is not above the limit, so 2097152 bytes are
        // tried last before giving up.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// The current folder belongs to the whole process, so a change also moves what AbsolutePath and
// relative opens in other threads refer to.
bool SetCurrentFolder(const char* path)
{
    return path && *path && chdir(path) == 0;
}

bool FolderExists(const char* path)
{
    struct stat info;
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

InstanceLock* AcquireInstanceLock(const char* name, const char* fallbackFolder, bool* otherHolder)
{
    if (otherHolder)
        *otherHolder = false;
    if (!name || !*name)
        return nullptr;
    std::string folder = Environment("XDG_RUNTIME_DIR");
    if (!IsAbsolute(folder) || !FolderExists(folder.c_str()))
        folder = fallbackFolder ? fallbackFolder : "";
    if (folder.empty())
        return nullptr;
    std::string path = folder + "/" + name + ".lock";
    // A child program that inherited the descriptor would keep the lock after this instance ends,
    // hence O_CLOEXEC.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;

    bool held = false;
    // An exclusive request conflicts even with shared holders, so EWOULDBLOCK means another
    // instance has the file; other errors give up.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            close(fd);
            return nullptr;
        }
        held = true;
    }
    // Shared from here on, so that later instances see this one as long as it runs.
    while (flock(fd, LOCK_SH) != 0) {
        // This request may wait while another instance still holds its exclusive lock, and a
        // signal can interrupt it; only that case is tried again.
        if (errno != EINTR) {
            close(fd);
            return nullptr;
        }
    }
    if (otherHolder)
        *otherHolder = held;
    return new InstanceLock { fd };
}

void ReleaseInstanceLock(InstanceLock* lock)
{
    if (!lock)
        return;
    // Closing the last descriptor releases the lock; the file stays for the next instance.
    close(lock->fd);
    delete lock;
}

} // namespace Platform
