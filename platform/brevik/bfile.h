// An open file of the base library: read, written or appended to, plain or gzip-compressed.
//
// Only a regular file opens for reading: a folder, a device or a named pipe gives no file object
// (a pipe would keep the reader waiting). With msUseCompression a reader takes plain and
// gzip-compressed files alike, and a writer writes gzip. A writer makes the missing folders of
// its path first. Deleting the object closes the file.
#pragma once

#include "platform/brevik/brevik_export.h"

#include <cstddef>

class BREVIK_EXPORT BFile {
public:
    enum Mode { msRead = 1, msWrite = 2, msAppend = 3 };
    enum Flags { msPlain = 0, msUseCompression = 1 };

    // The open file, or null when the path cannot be opened in that mode.
    static BFile* OpenFile(const char* path, int mode, int flags);

    BFile(const BFile&) = delete;
    BFile& operator=(const BFile&) = delete;
    virtual ~BFile();

    virtual bool IsOpen() const;
    virtual void Close();
    // Reads up to count bytes; the number read, 0 at the end or on an error.
    virtual std::size_t Read(void* buffer, std::size_t count);
    // Reads one line, with its line feed, of at most size - 1 bytes; false at the end.
    virtual bool ReadLine(char* buffer, int size);
    // The number of bytes written.
    virtual std::size_t Write(const void* bytes, std::size_t count);

private:
    struct Stream;
    explicit BFile(Stream* stream);

    Stream* fStream;
};
