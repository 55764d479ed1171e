// QV_MemStream: the token reads work directly on the buffer, which grows by doubling.
#include "framework/core/streams/qv_memstream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kDefaultCapacity = 2048;
// Longest run of number characters a number read collects.
constexpr int32_t kNumberLimit = QV_IoStream::kWorkBufferSize - 1;
// Longest word a word read accepts.
constexpr int32_t kWordLimit = QV_IoStream::kWorkBufferSize - 2;

bool IsIntegerByte(char byte)
{
    return (byte >= '0' && byte <= '9') || byte == '-';
}

bool IsFloatByte(char byte)
{
    return IsIntegerByte(byte) || byte == '.';
}

bool IsWordByte(char byte)
{
    return !(byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f');
}

bool StartsWith(const char* word, int32_t length, const char* prefix)
{
    int32_t prefixLength = static_cast<int32_t>(std::strlen(prefix));
    return length >= prefixLength && std::memcmp(word, prefix, prefixLength) == 0;
}

} // namespace

QV_MemStream::QV_MemStream()
    : fBuffer(nullptr)
    , fPosition(0)
    , fLength(0)
    , fCapacity(0)
    , fSavedPosition(0)
{
}

QV_MemStream::~QV_MemStream()
{
    QV_MemStream::Close();
}

int QV_MemStream::Open(int32_t initialSize)
{
    Close();
    fIndent = 0;
    fReadMode = false;
    int32_t capacity = initialSize < 1 ? kDefaultCapacity : initialSize;
    fBuffer = new (std::nothrow) char[capacity];
    if (!fBuffer)
        return -1;
    fCapacity = capacity;
    fPosition = 0;
    fLength = 0;
    fSavedPosition = 0;
    return 0;
}

bool QV_MemStream::IsFileStream() const
{
    return false;
}

bool QV_MemStream::IsOpen() const
{
    return fBuffer != nullptr;
}

void QV_MemStream::Close()
{
    delete[] fBuffer;
    fBuffer = nullptr;
    fPosition = 0;
    fLength = 0;
    fCapacity = 0;
    fSavedPosition = 0;
}

void QV_MemStream::SavePosition()
{
    fSavedPosition = fPosition;
}

void QV_MemStream::RestorePosition()
{
    fPosition = std::min(fSavedPosition, fLength);
}

void QV_MemStream::Rewind()
{
    fPosition = 0;
}

int64_t QV_MemStream::Size()
{
    return fLength;
}

int64_t QV_MemStream::Tell()
{
    return fBuffer ? fPosition : 0;
}

void QV_MemStream::Seek(int64_t offset)
{
    if (offset >= fLength)
        fPosition = fLength > 0 ? fLength - 1 : 0;
    else
        fPosition = static_cast<int32_t>(std::max<int64_t>(0, offset));
}

bool QV_MemStream::AtEnd()
{
    return fPosition >= fLength;
}

int32_t QV_MemStream::Read(void* destination, int32_t n)
{
    if (!fBuffer || !destination || n <= 0)
        return 0;
    int32_t count = std::min(n, fLength - fPosition);
    if (count <= 0)
        return 0;
    std::memcpy(destination, fBuffer + fPosition, static_cast<size_t>(count));
    fPosition += count;
    return count;
}

bool QV_MemStream::SkipLine()
{
    while (fPosition < fLength) {
        char c = fBuffer[fPosition++];
        if (c == '\r' || c == '\n')
            return true;
    }
    return false;
}

bool QV_MemStream::SkipPast(char byte)
{
    while (fPosition < fLength) {
        if (fBuffer[fPosition++] == byte)
            return true;
    }
    return false;
}

bool QV_MemStream::ReadChar(char& byte)
{
    if (fPosition >= fLength)
        return false;
    byte = fBuffer[fPosition++];
    return true;
}

void QV_MemStream::SkipWhiteSpace()
{
    while (fPosition < fLength && IsWhiteSpace(static_cast<unsigned char>(fBuffer[fPosition])))
        fPosition++;
}

int32_t QV_MemStream::TakeRun(bool (*accepts)(char byte), int32_t limit)
{
    int32_t start = fPosition;
    while (fPosition < fLength && fPosition - start < limit && accepts(fBuffer[fPosition]))
        fPosition++;
    return fPosition - start;
}

bool QV_MemStream::ReadInt(int32_t& value)
{
    if (!fBuffer)
        return false;
    SkipWhiteSpace();
    int32_t start = fPosition;
    int32_t length = TakeRun(IsIntegerByte, kNumberLimit);
    return length > 0 && ParseInt(fBuffer + start, length, value);
}

bool QV_MemStream::ReadFloat(float& value)
{
    if (!fBuffer)
        return false;
    SkipWhiteSpace();
    int32_t start = fPosition;
    int32_t length = TakeRun(IsFloatByte, kNumberLimit);
    return length > 0 && ParseFloat(fBuffer + start, length, value);
}

// Words are compared by their beginning here, unlike on file streams: "1x" reads as true.
bool QV_MemStream::ReadBool(bool& value)
{
    if (!fBuffer)
        return false;
    SkipWhiteSpace();
    const char* word = fBuffer + fPosition;
    int32_t length = TakeRun(IsWordByte, INT32_MAX);
    if (length > 0 && (StartsWith(word, length, "true") || StartsWith(word, length, "1"))) {
        value = true;
        return true;
    }
    if (length > 0 && (StartsWith(word, length, "false") || StartsWith(word, length, "0"))) {
        value = false;
        return true;
    }
    return false;
}

bool QV_MemStream::ReadWord(int32_t maxSize, char* destination)
{
    if (!destination || maxSize < 1 || !fBuffer)
        return false;
    SkipWhiteSpace();
    const char* word = fBuffer + fPosition;
    int32_t length = TakeRun(IsWordByte, kWordLimit + 1);
    if (length == 0 || length > kWordLimit)
        return false;
    if (maxSize < kWorkBufferSize && length > maxSize - 1)
        length = maxSize - 1;
    std::memcpy(destination, word, static_cast<size_t>(length));
    destination[length] = 0;
    return true;
}

bool QV_MemStream::ReadQuoted(int32_t maxSize, char* destination)
{
    if (!destination || maxSize < 1)
        return false;
    destination[0] = 0;
    SkipWhiteSpace();
    if (fPosition >= fLength || fBuffer[fPosition] != '"')
        return false;
    fPosition++;
    int32_t length = 0;
    while (length < maxSize - 1) {
        if (fPosition >= fLength) {
            destination[length] = 0;
            return false;
        }
        char c = fBuffer[fPosition++];
        if (c == '"') {
            destination[length] = 0;
            return true;
        }
        destination[length++] = c;
    }
    destination[length] = 0;
    return false;
}

bool QV_MemStream::ReadLine(int32_t maxSize, char* destination)
{
    if (!destination || maxSize < 1)
        return false;
    destination[0] = 0;
    if (fPosition >= fLength)
        return false;
    int32_t length = 0;
    for (;;) {
        if (length == maxSize - 1) {
            destination[length] = 0;
            return false;
        }
        if (fPosition >= fLength) {
            destination[length] = 0;
            return true;
        }
        char c = fBuffer[fPosition++];
        if (c == '\r' || c == '\n') {
            destination[length] = 0;
            return true;
        }
        destination[length++] = c;
    }
}

int32_t QV_MemStream::Write(const void* bytes, int32_t n)
{
    if (fReadMode || !fBuffer || !bytes || n <= 0)
        return 0;
    int64_t capacity = fCapacity;
    while (capacity - fPosition - 2 < n)
        capacity *= 2;
    if (capacity > INT32_MAX)
        return 0;
    if (capacity != fCapacity) {
        char* grown = new (std::nothrow) char[capacity];
        if (!grown)
            return 0;
        std::memcpy(grown, fBuffer, static_cast<size_t>(fLength));
        delete[] fBuffer;
        fBuffer = grown;
        fCapacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(fBuffer + fPosition, bytes, static_cast<size_t>(n));
    fPosition += n;
    fLength = std::max(fLength, fPosition);
    return n;
}
