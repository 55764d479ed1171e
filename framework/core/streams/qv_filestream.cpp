// QV_FileStream: token reads through the shared lexer byte by byte over C stdio, writes gathered in
// large runs and handed to the platform's CR LF writer.
#include "framework/core/streams/qv_filestream.h"

#include "framework/core/streams/qv_textlexer.h"
#include "framework/core/application/alert.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/utf_conversion.h"
#include "platform/system/platform_file.h"

#include <cstring>

namespace {

constexpr int32_t kPendingCapacity = 1 << 16;

// Bytes straight from stdio; the byte after a token is given back, as scanf does.
struct FileBytes {
    std::FILE* file;
    int Get() { return std::getc(file); }
    void Unget(int c)
    {
        if (c != EOF)
            std::ungetc(c, file);
    }
};

// Words are whole here and a word longer than the work buffer is cut.
constexpr QV_TextRules kFileRules = { QV_TextRules::Numbers::kNumberForm, QV_TextRules::Flags::kWholeWord,
                                      QV_TextRules::LongWords::kCut };

QV_TextLexer<FileBytes> Lexer(std::FILE* file, char* workBuffer)
{
    return QV_TextLexer<FileBytes>(FileBytes { file }, kFileRules, workBuffer);
}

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

int QV_FileStream::Open(const char* path, bool forReading, bool fresh)
{
    Close();
    if (!path)
        return -3;
    fErrorText.Set("");
    fWriteErrorReported = false;
    fWriteError = false;
    fIndent = 0;
    fReadMode = forReading;
    // A name that is not legal UTF-8 must fail here rather than reach the system altered.
    if (!IsConvertibleUtf8(path))
        return -6;
    // There is no text mode on this platform: Write itself turns LF into CR LF.
    std::FILE* file = forReading ? Platform::OpenFile(path, "rb")
                                 : fresh ? Platform::CreateFreshFile(path, "w+b") : Platform::OpenFile(path, "w+b");
    if (!file)
        return -6;
    fFile = file;
    fPath.Set(path);
    if (!forReading) {
        if (!fPending)
            fPending.reset(new char[kPendingCapacity]);
        fPutNext = fPending.get();
        fPutEnd = fPutNext + kPendingCapacity;
    }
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
    FlushPending();
    bool failed = false;
    if (!fReadMode)
        failed = std::fflush(fFile) != 0 || std::ferror(fFile);
    if (std::fclose(fFile) != 0 && !fReadMode)
        failed = true;
    fFile = nullptr;
    fPath.Set("");
    fPutNext = nullptr;
    fPutEnd = nullptr;
    if (failed)
        ReportWriteError();
}

void QV_FileStream::SavePosition()
{
    FlushPending();
    if (fFile)
        std::fgetpos(fFile, &fSavedPosition);
}

void QV_FileStream::RestorePosition()
{
    FlushPending();
    if (fFile)
        std::fsetpos(fFile, &fSavedPosition);
}

void QV_FileStream::Rewind()
{
    FlushPending();
    if (fFile)
        std::fseek(fFile, 0, SEEK_SET);
}

int64_t QV_FileStream::Size()
{
    FlushPending();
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
    FlushPending();
    if (!fFile)
        return 0;
    long position = std::ftell(fFile);
    return position < 0 ? 0 : position;
}

void QV_FileStream::Seek(int64_t offset)
{
    FlushPending();
    if (fFile)
        std::fseek(fFile, static_cast<long>(offset < 0 ? 0 : offset), SEEK_SET);
}

bool QV_FileStream::AtEnd()
{
    FlushPending();
    // A closed stream has nothing more to read, so loops reading up to the end still stop.
    return !fFile || std::feof(fFile);
}

int32_t QV_FileStream::Read(void* destination, int32_t n)
{
    FlushPending();
    if (!fFile || !destination || n <= 0)
        return 0;
    return static_cast<int32_t>(std::fread(destination, 1, static_cast<size_t>(n), fFile));
}

bool QV_FileStream::SkipLine()
{
    FlushPending();
    if (!fFile)
        return false;
    return Lexer(fFile, fWorkBuffer).SkipLine();
}

bool QV_FileStream::SkipPast(char byte)
{
    FlushPending();
    if (!fFile)
        return false;
    return Lexer(fFile, fWorkBuffer).SkipPast(byte);
}

bool QV_FileStream::ReadChar(char& byte)
{
    FlushPending();
    if (!fFile)
        return false;
    return Lexer(fFile, fWorkBuffer).ReadChar(byte);
}

bool QV_FileStream::ReadInt(int32_t& value)
{
    FlushPending();
    if (!fFile)
        return false;
    return Lexer(fFile, fWorkBuffer).ReadInt(value);
}

bool QV_FileStream::ReadFloat(float& value)
{
    FlushPending();
    if (!fFile)
        return false;
    return Lexer(fFile, fWorkBuffer).ReadFloat(value);
}

bool QV_FileStream::ReadBool(bool& value)
{
    FlushPending();
    if (!fFile)
        return false;
    return Lexer(fFile, fWorkBuffer).ReadBool(value);
}

bool QV_FileStream::ReadWord(int32_t maxSize, char* destination)
{
    FlushPending();
    if (!fFile)
        return false;
    return Lexer(fFile, fWorkBuffer).ReadWord(maxSize, destination);
}

namespace {

// The writer turns every line feed into CR LF, the platform's line end, but the reader takes
// bytes as they are: a quoted text holding a line feed came back holding CR LF and grew by one
// CR on every save. Turning each CR LF back into LF undoes exactly what the writer did (a CR the
// text held itself was written as CR CR LF and comes back as CR LF), and reads texts of files
// written with CR LF line ends elsewhere as they were meant.
void UndoWrittenLineEnds(char* text)
{
    char* write = std::strstr(text, "\r\n");
    if (!write)
        return;
    for (const char* read = write; *read; ++read) {
        if (read[0] != '\r' || read[1] != '\n')
            *write++ = *read;
    }
    *write = 0;
}

} // namespace

bool QV_FileStream::ReadQuoted(int32_t maxSize, char* destination)
{
    FlushPending();
    if (!fFile) {
        if (destination && maxSize >= 1)
            destination[0] = 0;
        return false;
    }
    if (!Lexer(fFile, fWorkBuffer).ReadQuoted(maxSize, destination))
        return false;
    UndoWrittenLineEnds(destination);
    return true;
}

bool QV_FileStream::ReadLine(int32_t maxSize, char* destination)
{
    FlushPending();
    if (!fFile) {
        if (destination && maxSize >= 1)
            destination[0] = 0;
        return false;
    }
    return Lexer(fFile, fWorkBuffer).ReadLine(maxSize, destination);
}

int32_t QV_FileStream::Write(const void* bytes, int32_t n)
{
    if (fReadMode || !bytes || n <= 0 || fWriteError)
        return 0;
    if (!fFile) {
        fWriteError = true;
        return 0;
    }
    if (n > fPutEnd - fPutNext)
        FlushPending();
    if (fWriteError)
        return 0;
    if (n > fPutEnd - fPutNext) {
        size_t written = Platform::WriteText(fFile, bytes, static_cast<size_t>(n));
        if (written < static_cast<size_t>(n))
            ReportWriteError();
        return static_cast<int32_t>(written);
    }
    std::memcpy(fPutNext, bytes, static_cast<size_t>(n));
    fPutNext += n;
    return n;
}

int32_t QV_FileStream::WriteFileText(const void* bytes, int32_t n)
{
    if (fReadMode || !bytes || n <= 0 || fWriteError)
        return 0;
    if (!fFile) {
        fWriteError = true;
        return 0;
    }
    FlushPending();
    if (fWriteError)
        return 0;
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(n), fFile);
    if (written < static_cast<size_t>(n))
        ReportWriteError();
    return static_cast<int32_t>(written);
}

void QV_FileStream::FlushPending()
{
    if (!fPending || !fPutNext)
        return;
    const size_t count = static_cast<size_t>(fPutNext - fPending.get());
    fPutNext = fPending.get();
    if (count == 0 || fWriteError || !fFile)
        return;
    if (Platform::WriteText(fFile, fPending.get(), count) < count)
        ReportWriteError();
}

void QV_FileStream::SettleWrites() const
{
    // Answering the error flag must cover what is still gathered.
    const_cast<QV_FileStream*>(this)->FlushPending();
}

void QV_FileStream::ReportWriteError()
{
    fWriteError = true;
    // Further writes go to Write, which skips them.
    fPutEnd = fPutNext;
    if (fWriteErrorReported)
        return;
    fWriteErrorReported = true;
    Alert(nullptr, ALERT_EXCLAMATION, Localize("/Strings/SaveFileError1=Error saving file!"),
          Localize("/Strings/SaveFileError2=Make sure the disk is not full or try saving somewhere else."),
          nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}
