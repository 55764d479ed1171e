// Streams over memory: a growable buffer written and read back, and read cursors over its bytes, used
// to copy documents and records.
#pragma once

#include "framework/core/streams/qv_iostream.h"

class QV_MemStream;

// A read cursor over bytes it does not own, in read mode: several readers read one memory text
// at once, each at its own position, and none writes anything they share.
class QV_MemReader : public QV_IoStream {
public:
    // The bytes stay the caller's and must neither change nor go while the reader reads them.
    QV_MemReader(const char* bytes, int32_t length);
    // What the stream holds so far, read from its start under the stream's format version.
    explicit QV_MemReader(const QV_MemStream& source);
    ~QV_MemReader() override;

    bool IsFileStream() const override;
    bool IsOpen() const override;
    void SavePosition() override;
    void RestorePosition() override;
    void Rewind() override;
    int64_t Size() override;
    int64_t Tell() override;
    void Seek(int64_t offset) override;
    bool AtEnd() override;
    int32_t Read(void* destination, int32_t n) override;
    bool SkipLine() override;
    bool SkipPast(char byte) override;
    bool ReadChar(char& byte) override;
    bool ReadInt(int32_t& value) override;
    bool ReadFloat(float& value) override;
    bool ReadBool(bool& value) override;
    bool ReadWord(int32_t maxSize, char* destination) override;
    bool ReadQuoted(int32_t maxSize, char* destination) override;
    bool ReadLine(int32_t maxSize, char* destination) override;

protected:
    const char* fBytes;
    int32_t fPosition;
    int32_t fLength;
    int32_t fSavedPosition;
};

// A memory stream is always in write mode; to read back what was written, rewind (or seek)
// after writing: reads do not look at the mode.
class QV_MemStream : public QV_MemReader {
public:
    QV_MemStream();
    ~QV_MemStream() override;

    // 0, or -1 when the buffer cannot be allocated. A size below 1 means 2048 bytes.
    int Open(int32_t initialSize);
    int32_t Capacity() const { return fCapacity; }
    // The bytes written so far (Length of them); they move when the buffer grows.
    const char* Bytes() const { return fBuffer; }
    int32_t Length() const { return fLength; }
    // Starts a new text in the same buffer, for a stream that is reused: nothing written, the
    // indentation 0, and the write error, the error text and the undo-snapshot mark cleared.
    // The version stays.
    void Empty();

    void Close() override;
    // Grows the buffer by doubling; returns n, or 0 in read mode, when closed or out of memory
    // (the last two set the write error flag).
    int32_t Write(const void* bytes, int32_t n) override;

private:
    char* fBuffer;
    int32_t fCapacity;
};
