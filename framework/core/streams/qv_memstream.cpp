// QV_MemReader and QV_MemStream: the shared lexer reads straight from the bytes; the stream's buffer grows
// by doubling.
#include "framework/core/streams/qv_memstream.h"

#include "framework/core/streams/qv_textlexer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kDefaultCapacity = 2048;

// Bytes straight from the buffer. The position is a copy the stream takes back after the read,
// so that it stays in a register while the lexer writes token bytes.
struct MemoryBytes {
    const char* data;
    int32_t length;
    int32_t position;
    // The unsigned cast keeps byte 0xFF at 255, so it can't be mistaken for the -1 that marks the
    // end.
    int Get() { return position < length ? static_cast<unsigned char>(data[position++]) : -1; }
    void Unget(int c)
    {
        // At the end Get did not advance, so giving back -1 must not step back either.
        if (c >= 0)
            position--;
    }
};

// Numbers are runs of number bytes, flags are recognised by the beginning of the word ("1x"
// reads as true) and a word longer than the work buffer fails.
constexpr QV_TextRules kMemoryRules = { QV_TextRules::Numbers::kNumberBytes, QV_TextRules::Flags::kWordBeginning,
                                        QV_TextRules::LongWords::kFail };

// Runs one read of the lexer from the position and moves the position past what it took.
template <class Read>
bool Lexed(const char* data, int32_t length, int32_t& position, char* workBuffer, Read read)
{
    QV_TextLexer<MemoryBytes> lexer(MemoryBytes { data, length, position }, kMemoryRules, workBuffer);
    bool done = read(lexer);
    // The position is taken back after a failed read too: a failure can still use up bytes, such
    // as the white space before a missing quote.
    position = lexer.Bytes().position;
    return done;
}

} // namespace

// Null bytes or a negative length give a length of 0, so every lexer read meets the end at once
// and never touches the pointer.
QV_MemReader::QV_MemReader(const char* bytes, int32_t length)
    : fBytes(bytes)
    , fPosition(0)
    , fLength(bytes ? std::max(length, 0) : 0)
    , fSavedPosition(0)
{
    fReadMode = true;
}

// The reader borrows the stream's buffer as it is now. A Write that grows the buffer, Open, Close
// or the stream's destructor frees those bytes, so the reader must be done before then.
QV_MemReader::QV_MemReader(const QV_MemStream& source) : QV_MemReader(source.Bytes(), source.Length())
{
    fVersion = source.Version();
}

QV_MemReader::~QV_MemReader() = default;

bool QV_MemReader::IsFileStream() const
{
    return false;
}

bool QV_MemReader::IsOpen() const
{
    return fBytes != nullptr;
}

void QV_MemReader::SavePosition()
{
    fSavedPosition = fPosition;
}

void QV_MemReader::RestorePosition()
{
    fPosition = std::min(fSavedPosition, fLength);
}

void QV_MemReader::Rewind()
{
    fPosition = 0;
}

int64_t QV_MemReader::Size()
{
    return fLength;
}

int64_t QV_MemReader::Tell()
{
    return fBytes ? fPosition : 0;
}

void QV_MemReader::Seek(int64_t offset)
{
    // An offset at or past the end lands on the last byte, not behind it: with 10 bytes, Seek(10)
    // gives position 9, and a Write there replaces that byte.
    if (offset >= fLength)
        fPosition = fLength > 0 ? fLength - 1 : 0;
    else
        fPosition = static_cast<int32_t>(std::max<int64_t>(0, offset));
}

bool QV_MemReader::AtEnd()
{
    return fPosition >= fLength;
}

int32_t QV_MemReader::Read(void* destination, int32_t n)
{
    if (!fBytes || !destination || n <= 0)
        return 0;
    // Near the end the count is cut to what is left: 8 bytes asked at position 7 of 10 gives 3,
    // and the next call 0.
    int32_t count = std::min(n, fLength - fPosition);
    if (count <= 0)
        return 0;
    std::memcpy(destination, fBytes + fPosition, static_cast<size_t>(count));
    fPosition += count;
    return count;
}

bool QV_MemReader::SkipLine()
{
    return Lexed(fBytes, fLength, fPosition, fWorkBuffer, [&](auto& lexer) { return lexer.SkipLine(); });
}

bool QV_MemReader::SkipPast(char byte)
{
    return Lexed(fBytes, fLength, fPosition, fWorkBuffer, [&](auto& lexer) { return lexer.SkipPast(byte); });
}

bool QV_MemReader::ReadChar(char& byte)
{
    return Lexed(fBytes, fLength, fPosition, fWorkBuffer, [&](auto& lexer) { return lexer.ReadChar(byte); });
}

bool QV_MemReader::ReadInt(int32_t& value)
{
    return Lexed(fBytes, fLength, fPosition, fWorkBuffer, [&](auto& lexer) { return lexer.ReadInt(value); });
}

bool QV_MemReader::ReadFloat(float& value)
{
    return Lexed(fBytes, fLength, fPosition, fWorkBuffer, [&](auto& lexer) { return lexer.ReadFloat(value); });
}

bool QV_MemReader::ReadBool(bool& value)
{
    return Lexed(fBytes, fLength, fPosition, fWorkBuffer, [&](auto& lexer) { return lexer.ReadBool(value); });
}

bool QV_MemReader::ReadWord(int32_t maxSize, char* destination)
{
    return Lexed(fBytes, fLength, fPosition, fWorkBuffer,
                 [&](auto& lexer) { return lexer.ReadWord(maxSize, destination); });
}

bool QV_MemReader::ReadQuoted(int32_t maxSize, char* destination)
{
    return Lexed(fBytes, fLength, fPosition, fWorkBuffer,
                 [&](auto& lexer) { return lexer.ReadQuoted(maxSize, destination); });
}

bool QV_MemReader::ReadLine(int32_t maxSize, char* destination)
{
    return Lexed(fBytes, fLength, fPosition, fWorkBuffer,
                 [&](auto& lexer) { return lexer.ReadLine(maxSize, destination); });
}

QV_MemStream::QV_MemStream() : QV_MemReader(nullptr, 0), fBuffer(nullptr), fCapacity(0)
{
    // The base constructor turned read mode on, and Write refuses everything in that mode.
    fReadMode = false;
}

QV_MemStream::~QV_MemStream()
{
    QV_MemStream::Close();
}

int QV_MemStream::Open(int32_t initialSize)
{
    // Frees the buffer of an earlier Open; if the allocation below fails, the stream is left
    // closed rather than half set up.
    Close();
    fIndent = 0;
    fReadMode = false;
    fWriteError = false;
    int32_t capacity = initialSize < 1 ? kDefaultCapacity : initialSize;
    fBuffer = new (std::nothrow) char[capacity];
    if (!fBuffer)
        return -1;
    // The inherited reads go through fBytes, so it must follow fBuffer wherever that changes:
    // here, in Close and when Write grows.
    fBytes = fBuffer;
    fCapacity = capacity;
    fPosition = 0;
    fLength = 0;
    fSavedPosition = 0;
    return 0;
}

void QV_MemStream::Empty()
{
    fPosition = 0;
    fLength = 0;
    fSavedPosition = 0;
    fIndent = 0;
    fReadMode = false;
    fWriteError = false;
    fUndoSnapshot = false;
    fErrorText.Set("");
}

void QV_MemStream::Close()
{
    delete[] fBuffer;
    fBuffer = nullptr;
    fBytes = nullptr;
    fPosition = 0;
    fLength = 0;
    fCapacity = 0;
    fSavedPosition = 0;
}

int32_t QV_MemStream::Write(const void* bytes, int32_t n)
{
    // After one failed write all later ones are refused, so the text never has a gap in its
    // middle. Open or Empty clears the flag.
    if (fReadMode || !bytes || n <= 0 || fWriteError)
        return 0;
    if (!fBuffer) {
        fWriteError = true;
        return 0;
    }
    // Counted in 64 bits so that doubling can pass INT32_MAX and be caught below. An open buffer
    // has a capacity of at least 1, without which the loop would never end.
    int64_t capacity = fCapacity;
    // Two bytes always stay spare. At capacity 2048 and position 2000, 46 bytes fit; writing 100
    // doubles it once to 4096.
    while (capacity - fPosition - 2 < n)
        capacity *= 2;
    if (capacity > INT32_MAX) {
        fWriteError = true;
        return 0;
    }
    // The old buffer is released only after the new one exists and is filled, so a failed
    // allocation keeps what was written.
    if (capacity != fCapacity) {
        char* grown = new (std::nothrow) char[capacity];
        if (!grown) {
            fWriteError = true;
            return 0;
        }
        // Copies up to the length, not the position: after a seek back, the bytes behind the
        // position must survive.
        std::memcpy(grown, fBuffer, static_cast<size_t>(fLength));
        delete[] fBuffer;
        fBuffer = grown;
        fBytes = fBuffer;
        fCapacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(fBuffer + fPosition, bytes, static_cast<size_t>(n));
    fPosition += n;
    // Overwriting in the middle does not shorten the text: 30 bytes at position 20 of 100 move the
    // position to 50 and leave the length at 100.
    fLength = std::max(fLength, fPosition);
    return n;
}
