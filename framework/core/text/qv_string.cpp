// QV_String: byte-wise text operations; capacity grows to exactly what is asked and never shrinks.
#include "framework/core/text/qv_string.h"

#include <cstdio>
#include <cstring>

namespace {

// Edits and searches a zero-terminated byte buffer that each string owns alone. Appending goes
// through AppendBytes, which gets its room from Reserve before copying, while Set and SetWide
// replace the buffer themselves. The Before and After methods find a byte position and hand a
// range to Mid, which copies it into a new string. Every change must leave a zero at
// fBuffer[fLength], because reallocation and copying carry fLength + 1 bytes.
constexpr int32_t kInitialCapacity = 32;

bool IsWhiteSpace(char ch)
{
    // Bytes of 128 and above are never white space, so a UTF-8 character is never cut.
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

} // namespace

QV_String::QV_String()
    : fLength(0)
    , fCapacity(kInitialCapacity)
    , fBuffer(new char[kInitialCapacity])
{
    fBuffer[0] = 0;
}

// Sized to the text alone, so the copy has no spare room and its first append reallocates.
QV_String::QV_String(const QV_String& other)
    : fLength(other.fLength)
    , fCapacity(other.fLength + 1)
    , fBuffer(new char[other.fLength + 1])
{
    std::memcpy(fBuffer, other.fBuffer, fLength + 1);
}

QV_String::QV_String(const char* text)
{
    if (!text) {
        fLength = 0;
        fCapacity = kInitialCapacity;
        fBuffer = new char[kInitialCapacity];
        fBuffer[0] = 0;
        return;
    }
    fLength = static_cast<int32_t>(std::strlen(text));
    fCapacity = fLength + 1;
    fBuffer = new char[fCapacity];
    std::memcpy(fBuffer, text, fCapacity);
}

QV_String::~QV_String()
{
    delete[] fBuffer;
}

void QV_String::Set(const char* text)
{
    if (!text) {
        fLength = 0;
        fBuffer[0] = 0;
        return;
    }
    int32_t n = static_cast<int32_t>(std::strlen(text));
    // Equality must grow too, because the terminator needs a byte: 32 characters do not fit a
    // capacity of 32.
    if (n >= fCapacity) {
        // The source may lie inside our own buffer, so copy before freeing.
        char* buffer = new char[n + 1];
        std::memcpy(buffer, text, n + 1);
        delete[] fBuffer;
        fBuffer = buffer;
        fCapacity = n + 1;
    } else {
        // The source may be a tail of this very buffer, as in Set(Buffer() + 2), so the ranges can
        // overlap.
        std::memmove(fBuffer, text, n + 1);
    }
    fLength = n;
}

QV_String& QV_String::operator=(const QV_String& other)
{
    // Set measures up to the first zero byte, whereas the copy constructor copies by fLength.
    if (this != &other)
        Set(other.fBuffer);
    return *this;
}

QV_String& QV_String::operator=(const char* text)
{
    Set(text);
    return *this;
}

void QV_String::SetWide(const char16_t* text)
{
    fLength = 0;
    fBuffer[0] = 0;
    if (!text)
        return;
    for (; *text; ++text) {
        // Room is needed for the new byte and its terminator: at length 31 and capacity 32 the
        // buffer first grows to 33.
        if (fLength + 1 >= fCapacity) {
            int32_t capacity = fLength + 2;
            char* buffer = new char[capacity];
            std::memcpy(buffer, fBuffer, fLength + 1);
            delete[] fBuffer;
            fBuffer = buffer;
            fCapacity = capacity;
        }
        fBuffer[fLength++] = static_cast<char>(*text & 0xFF);
        fBuffer[fLength] = 0;
    }
}

void QV_String::SetInt(int value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    Set(text);
}

// Makes room for n characters; the terminator is added here, so callers pass the text length only.
// Reallocation invalidates pointers obtained from Buffer().
void QV_String::Reserve(int32_t n)
{
    if (n < fCapacity)
        return;
    char* buffer = new char[n + 1];
    std::memcpy(buffer, fBuffer, fLength + 1);
    delete[] fBuffer;
    fBuffer = buffer;
    fCapacity = n + 1;
}

void QV_String::AppendBytes(const char* bytes, int32_t n)
{
    if (n <= 0)
        return;
    if (bytes >= fBuffer && bytes < fBuffer + fCapacity) {
        // Appending part of ourselves: the buffer may move under Reserve.
        int32_t offset = static_cast<int32_t>(bytes - fBuffer);
        // The copy keeps the source bytes readable after Reserve has freed the old buffer; the
        // offset finds them again there.
        QV_String copy(*this);
        Reserve(fLength + n);
        std::memcpy(fBuffer + fLength, copy.fBuffer + offset, n);
    } else {
        Reserve(fLength + n);
        std::memcpy(fBuffer + fLength, bytes, n);
    }
    fLength += n;
    // The n copied bytes bring no terminator and have overwritten the old one.
    fBuffer[fLength] = 0;
}

void QV_String::Append(const char* text)
{
    if (text)
        AppendBytes(text, static_cast<int32_t>(std::strlen(text)));
}

void QV_String::Append(const QV_String& other)
{
    AppendBytes(other.fBuffer, other.fLength);
}

void QV_String::AppendChar(char ch)
{
    AppendBytes(&ch, 1);
}

void QV_String::AppendInt(int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    Append(text);
}

// An index outside the text is clamped to its nearer end, so the character is always inserted.
void QV_String::InsertChar(int32_t index, char ch)
{
    if (index < 0)
        index = 0;
    if (index > fLength)
        index = fLength;
    Reserve(fLength + 1);
    // The extra byte moves the terminator along: inserting at 2 in "abd" shifts two bytes, the d
    // and the zero.
    std::memmove(fBuffer + index + 1, fBuffer + index, fLength - index + 1);
    fBuffer[index] = ch;
    fLength++;
}

// Unlike InsertChar, an index outside the text changes nothing. The moved range ends with the
// terminator, so none is written afterwards.
void QV_String::DeleteChar(int32_t index)
{
    if (index < 0 || index >= fLength)
        return;
    std::memmove(fBuffer + index, fBuffer + index + 1, fLength - index);
    fLength--;
}

void QV_String::RemoveChar(char ch)
{
    // Compacts in place: out never passes i, so no unread byte is overwritten. Removing '-' from
    // "a-b-c" ends with out at 3.
    int32_t out = 0;
    for (int32_t i = 0; i < fLength; ++i) {
        if (fBuffer[i] != ch)
            fBuffer[out++] = fBuffer[i];
    }
    fLength = out;
    fBuffer[fLength] = 0;
}

// Only ASCII letters change, so the bytes of multi-byte UTF-8 characters and the length stay as
// they were.
void QV_String::ToUpper()
{
    for (int32_t i = 0; i < fLength; ++i) {
        if (fBuffer[i] >= 'a' && fBuffer[i] <= 'z')
            fBuffer[i] = static_cast<char>(fBuffer[i] - 'a' + 'A');
    }
}

void QV_String::ToLower()
{
    for (int32_t i = 0; i < fLength; ++i) {
        if (fBuffer[i] >= 'A' && fBuffer[i] <= 'Z')
            fBuffer[i] = static_cast<char>(fBuffer[i] - 'A' + 'a');
    }
}

void QV_String::TrimLeft()
{
    int32_t start = 0;
    while (start < fLength && IsWhiteSpace(fBuffer[start]))
        ++start;
    if (start == 0)
        return;
    std::memmove(fBuffer, fBuffer + start, fLength - start + 1);
    fLength -= start;
}

void QV_String::TrimRight()
{
    while (fLength > 0 && IsWhiteSpace(fBuffer[fLength - 1]))
        --fLength;
    fBuffer[fLength] = 0;
}

QV_String QV_String::Left(int32_t n) const
{
    if (n <= 0)
        return QV_String();
    if (n >= fLength)
        return *this;
    return Mid(0, n);
}

// Counts bytes, not characters: Right(2) of a five-byte text is Mid(3, 5).
QV_String QV_String::Right(int32_t n) const
{
    if (n <= 0)
        return QV_String();
    if (n >= fLength)
        return *this;
    return Mid(fLength - n, fLength);
}

// Copies the bytes from start up to, but not including, end. Both are clamped, so Mid(-2, 3) of
// "hello" gives "hel", and an empty or reversed range gives an empty string.
QV_String QV_String::Mid(int32_t start, int32_t end) const
{
    if (start < 0)
        start = 0;
    if (end > fLength)
        end = fLength;
    QV_String result;
    if (end > start)
        result.AppendBytes(fBuffer + start, end - start);
    return result;
}

// Without the separator the result is empty, not the whole text. For "a.b.c" and '.', this gives
// "a" and BeforeLast gives "a.b".
QV_String QV_String::BeforeFirst(char ch) const
{
    int32_t at = FindFirst(ch);
    return at < 0 ? QV_String() : Mid(0, at);
}

QV_String QV_String::BeforeLast(char ch) const
{
    int32_t at = FindLast(ch);
    return at < 0 ? QV_String() : Mid(0, at);
}

// For "a.b.c" and '.', this gives "b.c" and AfterLast gives "c".
QV_String QV_String::AfterFirst(char ch) const
{
    int32_t at = FindFirst(ch);
    return at < 0 ? QV_String() : Mid(at + 1, fLength);
}

QV_String QV_String::AfterLast(char ch) const
{
    int32_t at = FindLast(ch);
    return at < 0 ? QV_String() : Mid(at + 1, fLength);
}

// Fields count from 0, and a negative n gives the first. For field 1 of "a,b,c", start moves to 2
// and end to 3, giving "b". A missing field and an empty one both give an empty string.
QV_String QV_String::Field(int n, char ch) const
{
    int32_t start = 0;
    for (int i = 0; i < n; ++i) {
        while (start < fLength && fBuffer[start] != ch)
            ++start;
        if (start >= fLength)
            return QV_String();
        ++start;
    }
    int32_t end = start;
    while (end < fLength && fBuffer[end] != ch)
        ++end;
    return Mid(start, end);
}

int32_t QV_String::FindFirst(char ch) const
{
    for (int32_t i = 0; i < fLength; ++i) {
        if (fBuffer[i] == ch)
            return i;
    }
    return -1;
}

int32_t QV_String::FindLast(char ch) const
{
    for (int32_t i = fLength - 1; i >= 0; --i) {
        if (fBuffer[i] == ch)
            return i;
    }
    return -1;
}

// Null and empty texts count as contained. A text longer than this one makes the loop limit
// negative, so nothing is compared.
bool QV_String::Contains(const char* text) const
{
    if (!text)
        return true;
    int32_t n = static_cast<int32_t>(std::strlen(text));
    for (int32_t start = 0; start <= fLength - n; ++start) {
        if (std::memcmp(fBuffer + start, text, n) == 0)
            return true;
    }
    return false;
}

bool QV_String::operator==(const QV_String& other) const
{
    return fLength == other.fLength && std::memcmp(fBuffer, other.fBuffer, fLength) == 0;
}

// Compares up to the first zero byte, while the overload above compares lengths first; null equals
// an empty string.
bool QV_String::operator==(const char* text) const
{
    return std::strcmp(fBuffer, text ? text : "") == 0;
}

QV_String QV_String::operator+(const QV_String& other) const
{
    QV_String result(*this);
    result.Append(other);
    return result;
}

QV_String QV_String::operator+(const char* text) const
{
    QV_String result(*this);
    result.Append(text);
    return result;
}
