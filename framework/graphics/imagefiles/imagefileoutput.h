// An image file being written: a temporary file beside the target that replaces it only when whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "framework/core/text/qv_string.h"

// Every write is checked; the first failure sticks, and Commit then answers false, removes the
// temporary file and leaves whatever file stood at the path untouched. An output dropped
// without Commit removes its temporary file too.
class ImageFileOutput {
public:
    ImageFileOutput() = default;
    ~ImageFileOutput();

    ImageFileOutput(const ImageFileOutput&) = delete;
    ImageFileOutput& operator=(const ImageFileOutput&) = delete;

    // Creates the temporary file; false when it cannot be created.
    bool Open(const char* path);
    bool IsOpen() const { return fFile != nullptr; }
    // The open file, for libraries that write through stdio themselves.
    std::FILE* File() const { return fFile; }

    bool Write(const void* bytes, size_t count);
    bool WriteByte(uint8_t value);
    bool WriteUint16LE(uint32_t value);
    bool WriteUint32LE(uint32_t value);
    bool WriteUint16BE(uint32_t value);
    bool WriteUint32BE(uint32_t value);
    // The current position, and a move to a position written before (for patching lengths).
    int64_t Tell();
    bool Seek(int64_t position);

    // Marks the output failed, for errors found outside the write calls.
    void SetFailed() { fFailed = true; }
    bool Failed() const { return fFailed; }

    // Flushes and closes the file and puts it in place of the target; false when anything
    // failed on the way, in which case the target is untouched.
    bool Commit();
    // Closes and removes the temporary file.
    void Abort();

private:
    std::FILE* fFile = nullptr;
    QV_String fPath;
    QV_String fTemporaryPath;
    bool fFailed = false;
};
