// Files over POSIX descriptors, through zlib when compressed.
#include "platform/brevik/bfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

// Holds a file as either a C stream or a zlib stream over a descriptor opened and checked here.
// OpenFile gets the descriptor, wraps it according to the flags and hands the stream to a new
// BFile; the reading and writing methods then pick the library by which pointer is set. At most
// one pointer is set, and both are null once the file is closed.
struct BFile::Stream {
    std::FILE* plain = nullptr;
    gzFile compressed = nullptr;
};

namespace {

// A descriptor of the regular file at path, or -1. The descriptor is checked after opening, so a
// pipe put at the path meanwhile is refused too; the open does not wait for a pipe's writer.
int OpenRegularFileForReading(const char* path)
{
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat status;
    int flags = fcntl(descriptor, F_GETFL);
    // Non-blocking mode was wanted for the open alone and is switched off again before the
    // descriptor is handed on.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Makes each missing folder above the file at path, the new ones private to the user.
void MakeFoldersAbove(const char* path)
{
    std::string folder(path);
    // The search starts at 1 to pass over the leading slash: "/a/b/f" makes "/a" and then "/a/b",
    // but not "f". Results of mkdir are ignored, as the folder often exists already; a real
    // failure shows when the file is opened.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0700);
}

int OpenForWriting(const char* path, int mode)
{
    MakeFoldersAbove(path);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == BFile::msAppend ? O_APPEND : O_TRUNC);
    // With O_NONBLOCK, opening a pipe that has no reader fails at once instead of waiting.
    int descriptor = open(path, flags | O_NONBLOCK, 0644);
    if (descriptor < 0)
        return -1;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

BFile* BFile::OpenFile(const char* path, int mode, int flags)
{
    if (!path || !*path || mode < msRead || mode > msAppend)
        return nullptr;
    int descriptor = mode == msRead ? OpenRegularFileForReading(path) : OpenForWriting(path, mode);
    if (descriptor < 0)
        return nullptr;
    const char* access = mode == msRead ? "rb" : mode == msWrite ? "wb" : "ab";
    auto* stream = new Stream;
    if (flags & msUseCompression)
        stream->compressed = gzdopen(descriptor, access);
    else
        stream->plain = fdopen(descriptor, access);
    // A failed wrap leaves the descriptor with this function, which must close it. After a
    // successful one the stream owns it, and closing the stream closes it.
    if (!stream->compressed && !stream->plain) {
        close(descriptor);
        delete stream;
        return nullptr;
    }
    return new BFile(stream);
}

BFile::BFile(Stream* stream) : fStream(stream) {}

BFile::~BFile()
{
    Close();
    delete fStream;
}

bool BFile::IsOpen() const
{
    return fStream->plain || fStream->compressed;
}

void BFile::Close()
{
    if (fStream->plain)
        std::fclose(fStream->plain);
    if (fStream->compressed)
        gzclose(fStream->compressed);
    // Cleared so that a second Close, such as the destructor's after an explicit one, does not
    // close the stream twice.
    fStream->plain = nullptr;
    fStream->compressed = nullptr;
}

std::size_t BFile::Read(void* buffer, std::size_t count)
{
    if (fStream->plain)
        return std::fread(buffer, 1, count, fStream->plain);
    if (!fStream->compressed)
        return 0;
    // gzread reports its count as an int, so a larger request is cut to INT_MAX and the caller
    // gets a short count. Its -1 for an error becomes 0.
    int read = gzread(fStream->compressed, buffer, static_cast<unsigned>(count < INT_MAX ? count : INT_MAX));
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}

bool BFile::ReadLine(char* buffer, int size)
{
    // A size of 1 would leave room for the terminating null only.
    if (!buffer || size < 2)
        return false;
    if (fStream->plain)
        return std::fgets(buffer, size, fStream->plain) != nullptr;
    return fStream->compressed && gzgets(fStream->compressed, buffer, size) != nullptr;
}

std::size_t BFile::Write(const void* bytes, std::size_t count)
{
    if (fStream->plain)
        return std::fwrite(bytes, 1, count, fStream->plain);
    if (!fStream->compressed || count == 0)
        return 0;
    int written = gzwrite(fStream->compressed, bytes, static_cast<unsigned>(count < INT_MAX ? count : INT_MAX));
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}
