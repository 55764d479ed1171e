// A stream over a file: read untranslated, written with CR LF line ends.
#pragma once

#include <memory>

#include <cstdio>

#include "framework/core/streams/qv_iostream.h"

class QV_FileStream : public QV_IoStream {
public:
    QV_FileStream();
    ~QV_FileStream() override;

    // 0, -3 for a null path, -6 when the file cannot be opened. A file opened for writing is
    // created or emptied; with fresh, whatever stood at the path is replaced by a new file
    // (Platform::CreateFreshFile), as the temporary files of saves are made.
    int Open(const char* path, bool forReading, bool fresh = false);
    // The UTF-8 path of the open file; empty when closed.
    const char* Path() const { return fPath.Buffer(); }

    bool IsFileStream() const override;
    bool IsOpen() const override;
    void Close() override;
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
    int32_t Write(const void* bytes, int32_t n) override;
    // Bytes whose line ends are already CR LF, as Write would have put them in the file; for
    // writers that prepare text elsewhere. The same failure rules as Write.
    int32_t WriteFileText(const void* bytes, int32_t n);

protected:
    void SettleWrites() const override;

private:
    void ReportWriteError();
    // Hands the gathered bytes to the file.
    void FlushPending();

    QV_String fPath;
    std::FILE* fFile;
    std::fpos_t fSavedPosition;
    bool fWriteErrorReported;
    // Writes come a few bytes at a time; they are gathered here and reach the file in large
    // runs. Every other operation passes them on first.
    // The base's put area (fPutNext, fPutEnd) lies in it while writing.
    std::unique_ptr<char[]> fPending;
};
