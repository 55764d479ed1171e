// QV_FileStream: token reads byte by byte over C stdio, writes through the platform's CR LF writer.
#include "framework/core/streams/qv_filestream.h"

#include "framework/core/application/alert.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/utf_conversion.h"
#include "platform/platform_file.h"

#include <cstring>

namespace {

bool IsDigit(int byte)
{
    return byte >= '0' && byte <= '9';
}

// Collects token bytes, starting with the byte already read, into a fixed buffer, always
// leaving room for the terminating zero.
class TokenCollector {
public:
    TokenCollector(std::FILE* file, int first, char* buffer, int32_t size)
        : fFile(file), fBuffer(buffer), fLimit(size - 1), fLength(0), fNext(first) {}

    int Next() const { return fNext; }
    int32_t Length() const { return fLength; }
    bool Take()
    {
        if (fLength >= fLimit)
            return false;
        fBuffer[fLength++] = static_cast<char>(fNext);
        fNext = std::getc(fFile);
        return true;
    }
    void TakeDigits()
    {
        while (IsDigit(fNext) && Take()) {
        }
    }
    // Gives back the byte after the token, as scanf does, and ends the text.
    void Finish()
    {
        if (fNext != EOF)
            std::ungetc(fNext, fFile);
        fBuffer[fLength] = 0;
    }

private:
    std::FILE* fFile;
    char* fBuffer;
    int32_t fLimit;
    int32_t fLength;
    int fNext;
};

} // namespace

QV_FileStream::QV_FileStream()
    : fFile(nullptr)
    , fSavedPosition()
    , fWriteErrorReported(false)
{
}

QV_FileStream::~QV_FileStream()
{
    QV_FileStream::Close();
}

int QV_FileStream::Open(const char* path, bool forReading)
{
    Close();
    if (!path)
        return -3;
    fErrorText.Set("");
    fWriteErrorReported = false;
    fIndent = 0;
    fReadMode = forReading;
    // A name that is not legal UTF-8 must fail here rather than reach the system altered.
    if (!IsConvertibleUtf8(path))
        return -6;
    // There is no text mode on this platform: Write itself turns LF into CR LF.
    std::FILE* file = Platform::OpenFile(path, forReading ? "rb" : "w+b");
    if (!file)
        return -6;
    fFile = file;
    fPath.Set(path);
    std::fgetpos(fFile, &fSavedPosition);
    return 0;
}

bool QV_FileStream::IsFileStream() const
{
    return true;
}

bool QV_FileStream::IsOpen() const
{
    return fFile != nullptr;
}

// Written data may still sit in the stdio buffer: a disk that fills up is often only noticed
// when that buffer is flushed here, and the save must not look successful then.
void QV_FileStream::Close()
{
    if (!fFile)
        return;
    bool failed = false;
    if (!fReadMode)
        failed = std::fflush(fFile) != 0 || std::ferror(fFile);
    if (std::fclose(fFile) != 0 && !fReadMode)
        failed = true;
    fFile = nullptr;
    fPath.Set("");
    if (failed)
        ReportWriteError();
}

void QV_FileStream::SavePosition()
{
    if (fFile)
        std::fgetpos(fFile, &fSavedPosition);
}

void QV_FileStream::RestorePosition()
{
    if (fFile)
        std::fsetpos(fFile, &fSavedPosition);
}

void QV_FileStream::Rewind()
{
    if (fFile)
        std::fseek(fFile, 0, SEEK_SET);
}

int64_t QV_FileStream::Size()
{
    if (!fFile)
        return 0;
    long position = std::ftell(fFile);
    std::fseek(fFile, 0, SEEK_END);
    long size = std::ftell(fFile);
    std::fseek(fFile, position, SEEK_SET);
    return size < 0 ? 0 : size;
}

int64_t QV_FileStream::Tell()
{
    if (!fFile)
        return 0;
    long position = std::ftell(fFile);
    return position < 0 ? 0 : position;
}

void QV_FileStream::Seek(int64_t offset)
{
    if (fFile)
        std::fseek(fFile, static_cast<long>(offset < 0 ? 0 : offset), SEEK_SET);
}

bool QV_FileStream::AtEnd()
{
    // A closed stream has nothing more to read, so loops reading up to the end still stop.
    return !fFile || std::feof(fFile);
}

int32_t QV_FileStream::Read(void* destination, int32_t n)
{
    if (!fFile || !destination || n <= 0)
        return 0;
    return static_cast<int32_t>(std::fread(destination, 1, static_cast<size_t>(n), fFile));
}

bool QV_FileStream::SkipLine()
{
    if (!fFile)
        return false;
    for (int c = std::getc(fFile); c != EOF; c = std::getc(fFile)) {
        if (c == '\r' || c == '\n')
            return true;
    }
    return false;
}

bool QV_FileStream::SkipPast(char byte)
{
    if (!fFile)
        return false;
    for (int c = std::getc(fFile); c != EOF; c = std::getc(fFile)) {
        if (c == static_cast<unsigned char>(byte))
            return true;
    }
    return false;
}

bool QV_FileStream::ReadChar(char& byte)
{
    if (!fFile)
        return false;
    int c = std::getc(fFile);
    if (c == EOF)
        return false;
    byte = static_cast<char>(c);
    return true;
}

bool QV_FileStream::ReadInt(int32_t& value)
{
    if (!fFile)
        return false;
    TokenCollector token(fFile, NextNonWhiteSpace(), fWorkBuffer, kWorkBufferSize);
    if (token.Next() == '-' || token.Next() == '+')
        token.Take();
    token.TakeDigits();
    token.Finish();
    return ParseInt(fWorkBuffer, token.Length(), value);
}

bool QV_FileStream::ReadFloat(float& value)
{
    if (!fFile)
        return false;
    TokenCollector token(fFile, NextNonWhiteSpace(), fWorkBuffer, kWorkBufferSize);
    if (token.Next() == '-' || token.Next() == '+')
        token.Take();
    token.TakeDigits();
    if (token.Next() == '.' && token.Take())
        token.TakeDigits();
    if ((token.Next() == 'e' || token.Next() == 'E') && token.Take()) {
        if (token.Next() == '-' || token.Next() == '+')
            token.Take();
        token.TakeDigits();
    }
    token.Finish();
    return ParseFloat(fWorkBuffer, token.Length(), value);
}

int QV_FileStream::NextNonWhiteSpace()
{
    int c = std::getc(fFile);
    while (IsWhiteSpace(c))
        c = std::getc(fFile);
    return c;
}

int32_t QV_FileStream::ReadWordToWorkBuffer()
{
    if (!fFile)
        return -1;
    int c = NextNonWhiteSpace();
    if (c == EOF)
        return -1;
    int32_t length = 0;
    for (;;) {
        fWorkBuffer[length++] = static_cast<char>(c);
        if (length == kWorkBufferSize - 2)
            break;
        c = std::getc(fFile);
        if (c == EOF)
            break;
        if (IsWhiteSpace(c)) {
            std::ungetc(c, fFile);
            break;
        }
    }
    fWorkBuffer[length] = 0;
    return length;
}

bool QV_FileStream::ReadBool(bool& value)
{
    if (ReadWordToWorkBuffer() < 0)
        return false;
    if (std::strcmp(fWorkBuffer, "true") == 0 || std::strcmp(fWorkBuffer, "1") == 0) {
        value = true;
        return true;
    }
    if (std::strcmp(fWorkBuffer, "false") == 0 || std::strcmp(fWorkBuffer, "0") == 0) {
        value = false;
        return true;
    }
    return false;
}

bool QV_FileStream::ReadWord(int32_t maxSize, char* destination)
{
    if (!destination || maxSize < 1)
        return false;
    int32_t length = ReadWordToWorkBuffer();
    if (length < 0)
        return false;
    if (maxSize < kWorkBufferSize && length > maxSize - 1)
        length = maxSize - 1;
    std::memcpy(destination, fWorkBuffer, static_cast<size_t>(length));
    destination[length] = 0;
    return true;
}

bool QV_FileStream::ReadQuoted(int32_t maxSize, char* destination)
{
    if (!destination || maxSize < 1)
        return false;
    destination[0] = 0;
    if (!fFile)
        return false;
    int c = NextNonWhiteSpace();
    if (c != '"') {
        if (c != EOF)
            std::ungetc(c, fFile);
        return false;
    }
    int32_t length = 0;
    while (length < maxSize - 1) {
        c = std::getc(fFile);
        if (c == EOF || c == '"') {
            destination[length] = 0;
            return c == '"';
        }
        destination[length++] = static_cast<char>(c);
    }
    destination[length] = 0;
    return false;
}

bool QV_FileStream::ReadLine(int32_t maxSize, char* destination)
{
    if (!destination || maxSize < 1)
        return false;
    destination[0] = 0;
    if (!fFile)
        return false;
    int32_t length = 0;
    for (;;) {
        if (length == maxSize - 1) {
            destination[length] = 0;
            return false;
        }
        int c = std::getc(fFile);
        if (c == EOF || c == '\r' || c == '\n') {
            destination[length] = 0;
            return c != EOF || length > 0;
        }
        destination[length++] = static_cast<char>(c);
    }
}

int32_t QV_FileStream::Write(const void* bytes, int32_t n)
{
    if (fReadMode || !fFile || !bytes || n <= 0)
        return 0;
    size_t written = Platform::WriteText(fFile, bytes, static_cast<size_t>(n));
    if (written < static_cast<size_t>(n))
        ReportWriteError();
    return static_cast<int32_t>(written);
}

void QV_FileStream::ReportWriteError()
{
    if (fWriteErrorReported)
        return;
    fWriteErrorReported = true;
    Alert(nullptr, ALERT_EXCLAMATION, Localize("/Strings/SaveFileError1=Error saving file!"),
          Localize("/Strings/SaveFileError2=Make sure the disk is not full or try saving somewhere else."),
          nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}
