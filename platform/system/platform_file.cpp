// Platform file calls over POSIX.
#include "platform/system/platform_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Platform {

struct FolderListing {
    DIR* dir;
};

namespace {

// The one regular-file test. The name is checked before anything is opened, and the opened
// descriptor again, since the name may have been replaced in between; the open does not wait, so
// a pipe put there meanwhile cannot stop the caller. A descriptor that blocks as usual, or -1.
int OpenRegularFile(const char* path)
{
    struct stat named;
    if (!path || !*path || stat(path, &named) != 0 || !S_ISREG(named.st_mode))
        return -1;
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat opened;
    int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || flags < 0
        || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// The descriptor as a stream, closed when that fails; null for no descriptor (negative).
std::FILE* FileFromDescriptor(int descriptor, const char* mode)
{
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = fdopen(descriptor, mode);
    if (!file)
        close(descriptor);
    return file;
}

} // namespace

std::FILE* OpenFile(const char* path, const char* mode)
{
    if (!path || !*path || !mode)
        return nullptr;
    if (mode[0] != 'r' || std::strchr(mode, '+'))
        return std::fopen(path, mode);
    // A folder opens for reading on Linux; the original platform refused it.
    return FileFromDescriptor(OpenRegularFile(path), mode);
}

std::FILE* CreateFreshFile(const char* path, const char* mode)
{
    if (!path || !*path || !mode || mode[0] != 'w')
        return nullptr;
    struct stat info;
    if (lstat(path, &info) == 0 && !S_ISDIR(info.st_mode))
        unlink(path);
    // Exclusive and without following a link: if something reappears at path meanwhile, the
    // save fails rather than writes through it.
    const int access = std::strchr(mode, '+') ? O_RDWR : O_WRONLY;
    return FileFromDescriptor(open(path, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), mode);
}

bool IsReadableRegularFile(const char* path)
{
    int descriptor = OpenRegularFile(path);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

std::size_t ConvertLineEndsToCrLf(const char* text, std::size_t count, char* out)
{
    std::size_t written = 0;
    const char* from = text;
    const char* end = text + count;
    while (from < end) {
        const char* lineFeed = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
        const char* stop = lineFeed ? lineFeed : end;
        std::memcpy(out + written, from, static_cast<std::size_t>(stop - from));
        written += static_cast<std::size_t>(stop - from);
        if (!lineFeed)
            break;
        out[written++] = '\r';
        out[written++] = '\n';
        from = lineFeed + 1;
    }
    return written;
}

std::size_t WriteText(std::FILE* file, const void* bytes, std::size_t count)
{
    if (!file || !bytes)
        return 0;
    const char* text = static_cast<const char*>(bytes);
    // The lines go out through a buffer of their own with CR LF ends, in runs of up to 16 KiB,
    // so a text of many short lines costs a few library calls, not two per line.
    constexpr std::size_t kChunk = 8192;
    char converted[2 * kChunk];
    std::size_t done = 0;
    while (done < count) {
        const std::size_t take = count - done < kChunk ? count - done : kChunk;
        const std::size_t out = ConvertLineEndsToCrLf(text + done, take, converted);
        if (std::fwrite(converted, 1, out, file) < out)
            return done;
        done += take;
    }
    return done;
}

bool ReadWholeFile(const char* path, std::string& bytes, std::size_t maxBytes)
{
    bytes.clear();
    std::FILE* file = OpenFile(path, "rb");
    if (!file)
        return false;
    // On the heap: callers include threads with small stacks.
    std::string piece(65536, '\0');
    std::size_t got = 0;
    bool tooLong = false;
    while ((got = std::fread(&piece[0], 1, piece.size(), file)) > 0) {
        if (bytes.size() + got > maxBytes) {
            tooLong = true;
            break;
        }
        bytes.append(piece, 0, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLong || failed)
        bytes.clear();
    return !tooLong && !failed;
}

bool CreateFolder(const char* path)
{
    return path && *path && mkdir(path, 0777) == 0;
}

bool IsInsideFolder(const char* path, const char* folder)
{
    if (!path || !*path || !folder || !*folder)
        return false;
    std::string parent(path);
    const std::size_t slash = parent.find_last_of('/');
    parent = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : parent.substr(0, slash);
    char* resolvedParent = realpath(parent.c_str(), nullptr);
    char* resolvedFolder = realpath(folder, nullptr);
    bool inside = false;
    if (resolvedParent && resolvedFolder) {
        const std::size_t length = std::strlen(resolvedFolder);
        inside = std::strncmp(resolvedParent, resolvedFolder, length) == 0
                 && (resolvedParent[length] == '\0' || resolvedParent[length] == '/' || length == 1);
    }
    std::free(resolvedParent);
    std::free(resolvedFolder);
    return inside;
}

bool ReadSymbolicLink(const char* path, char* target, std::size_t targetSize)
{
    if (!path || !*path || !target || targetSize == 0)
        return false;
    ssize_t n = readlink(path, target, targetSize - 1);
    if (n < 0 || static_cast<std::size_t>(n) >= targetSize - 1)
        return false;
    target[n] = 0;
    return true;
}

bool CreateSymbolicLink(const char* target, const char* linkPath)
{
    if (!target || !linkPath || !*target || !*linkPath)
        return false;
    // A shortcut saved again over an old one replaces it.
    struct stat info;
    if (lstat(linkPath, &info) == 0) {
        if (!S_ISLNK(info.st_mode))
            return false;
        unlink(linkPath);
    }
    return symlink(target, linkPath) == 0;
}

FolderListing* OpenFolder(const char* path)
{
    if (!path || !*path)
        return nullptr;
    DIR* dir = opendir(path);
    if (!dir)
        return nullptr;
    return new FolderListing { dir };
}

const char* NextFolderEntry(FolderListing* listing)
{
    if (!listing)
        return nullptr;
    struct dirent* entry = readdir(listing->dir);
    return entry ? entry->d_name : nullptr;
}

void CloseFolder(FolderListing* listing)
{
    if (!listing)
        return;
    closedir(listing->dir);
    delete listing;
}

bool ReplaceFile(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to)
        return false;
    // Without the flush a crash soon after the rename could leave an empty file in place.
    int descriptor = open(from, O_RDONLY);
    if (descriptor < 0)
        return false;
    bool synced = fsync(descriptor) == 0;
    close(descriptor);
    return synced && std::rename(from, to) == 0;
}

bool RemoveFile(const char* path)
{
    return path && *path && unlink(path) == 0;
}

bool RemoveEmptyFolder(const char* path)
{
    return path && *path && rmdir(path) == 0;
}

} // namespace Platform
