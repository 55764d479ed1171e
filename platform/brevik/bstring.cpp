// A text value with a shared empty text.
#include "platform/brevik/bstring.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// Stores a text as a pointer, a length and a capacity, with this one byte standing in for texts
// that own nothing. A capacity of 0 marks that state, so such a text is neither freed nor written
// to. Assign and AppendBytes do the writing for most changes; both call Reserve first, which moves
// the text into memory of its own, and both end by setting the zero byte and the length. When
// Reserve fails they return before touching the text.
char gSharedEmptyText[1] = {'\0'};

bool IsBlank(char character)
{
    return character == ' ' || character == '\t';
}

char LowerAscii(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

} // namespace

BString::BString() : fText(gSharedEmptyText), fLength(0), fCapacity(0) {}

BString::BString(const char* text, int length) : BString()
{
    if (!text)
        return;
    std::size_t available = length < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(length));
    Assign(text, available);
}

BString::BString(const BString& other) : BString()
{
    Assign(other.fText, other.fLength);
}

BString::~BString()
{
    if (fCapacity)
        std::free(fText);
}

BString& BString::operator=(const BString& other)
{
    if (this != &other)
        Assign(other.fText, other.fLength);
    return *this;
}

BString& BString::operator=(const char* text)
{
    // The text may be a piece of this very text, which the assignment overwrites.
    BString copy(text);
    Swap(copy);
    return *this;
}

BString& BString::operator=(char character)
{
    Assign(&character, 1);
    return *this;
}

BString& BString::Append(const char* text)
{
    if (text)
        AppendBytes(text, std::strlen(text));
    return *this;
}

BString& BString::Append(const BString& text)
{
    AppendBytes(text.fText, text.fLength);
    return *this;
}

BString& BString::Append(char character)
{
    AppendBytes(&character, 1);
    return *this;
}

BString& BString::operator<<(int value)
{
    char digits[16];
    // The longest 32-bit value, -2147483648, takes 11 characters and the zero byte, so it fits.
    int length = std::snprintf(digits, sizeof digits, "%d", value);
    AppendBytes(digits, static_cast<std::size_t>(length));
    return *this;
}

int BString::Format(const char* format, ...)
{
    if (!format)
        return -1;
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    // Measuring uses up an argument list, so it works on a copy and the real expansion keeps the
    // first.
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    BString result;
    // The expansion is built in a separate text and swapped in last, so arguments may point into
    // this very text. Even for length 0, Reserve gives result its own byte to write.
    if (length >= 0 && result.Reserve(static_cast<std::size_t>(length))) {
        std::vsnprintf(result.fText, static_cast<std::size_t>(length) + 1, format, arguments);
        result.fLength = static_cast<std::size_t>(length);
        Swap(result);
    } else {
        length = -1;
    }
    va_end(arguments);
    return length;
}

int BString::Find(char character) const
{
    // The search covers fLength bytes, so looking for the zero byte does not find the terminator.
    const void* found = std::memchr(fText, character, fLength);
    return found ? static_cast<int>(static_cast<const char*>(found) - fText) : -1;
}

BString BString::AfterLast(char character) const
{
    const char* last = std::strrchr(fText, character);
    // strrchr finds the terminator when asked for a zero byte, hence the test of character.
    // "/a/b.txt" split at '/' gives "b.txt" here and "/a" in BeforeLast.
    return last && character ? BString(last + 1) : *this;
}

BString BString::BeforeLast(char character) const
{
    const char* last = std::strrchr(fText, character);
    return last && character ? BString(fText, static_cast<int>(last - fText)) : BString();
}

BString BString::Mid(int first, int count) const
{
    if (first < 0 || static_cast<std::size_t>(first) >= fLength)
        return BString();
    std::size_t remaining = fLength - static_cast<std::size_t>(first);
    // Mid(4, 5) of "abcdef" has 2 bytes remaining and gives "ef".
    std::size_t taken = count < 0 || static_cast<std::size_t>(count) > remaining ? remaining : static_cast<std::size_t>(count);
    BString result;
    result.Assign(fText + first, taken);
    return result;
}

bool BString::IsSameAs(const char* text, bool caseSensitive) const
{
    if (!text)
        return false;
    if (caseSensitive)
        return std::strcmp(fText, text) == 0;
    std::size_t i = 0;
    for (; i < fLength && text[i]; ++i) {
        if (LowerAscii(fText[i]) != LowerAscii(text[i]))
            return false;
    }
    // Equal only when both texts end together: "abc" against "ABCD" stops at 3 with 'D' left over.
    return i == fLength && !text[i];
}

bool BString::ToLong(long* value) const
{
    const char* cursor = fText;
    while (IsBlank(*cursor))
        ++cursor;
    const char* number = cursor;
    if (*cursor == '+' || *cursor == '-')
        ++cursor;
    const char* digits = cursor;
    long long result = 0;
    while (*cursor >= '0' && *cursor <= '9') {
        result = result * 10 + (*cursor - '0');
        // One more than INT32_MAX is let through because -2147483648 is valid; the range test
        // after the sign refuses it without a minus. Testing at each digit keeps result from
        // overflowing.
        if (result > static_cast<long long>(INT32_MAX) + 1)
            return false;
        ++cursor;
    }
    if (cursor == digits)
        return false;
    while (IsBlank(*cursor))
        ++cursor;
    if (*cursor)
        return false;
    if (*number == '-')
        result = -result;
    if (result > INT32_MAX || result < INT32_MIN)
        return false;
    if (value)
        *value = static_cast<long>(result);
    return true;
}

void BString::Swap(BString& other)
{
    std::swap(fText, other.fText);
    std::swap(fLength, other.fLength);
    std::swap(fCapacity, other.fCapacity);
}

void BString::Empty()
{
    if (fCapacity)
        std::free(fText);
    fText = gSharedEmptyText;
    fLength = 0;
    fCapacity = 0;
}

bool BString::operator==(const BString& other) const
{
    return fLength == other.fLength && std::memcmp(fText, other.fText, fLength) == 0;
}

bool BString::operator==(const char* text) const
{
    return text && std::strcmp(fText, text) == 0;
}

bool BString::Assign(const char* text, std::size_t length)
{
    if (length == 0) {
        Empty();
        return true;
    }
    if (!Reserve(length))
        return false;
    // The source may overlap this text. A piece of it is shorter than the capacity, so Reserve has
    // not moved it.
    std::memmove(fText, text, length);
    fText[length] = '\0';
    fLength = length;
    return true;
}

bool BString::AppendBytes(const char* bytes, std::size_t length)
{
    if (length == 0)
        return true;
    if (length > SIZE_MAX / 2 - fLength)
        return false;
    // Appending a piece of this very text: growing may move it.
    std::less<const char*> before;
    // std::less orders unrelated pointers too, which a plain < does not promise.
    bool fromThis = fCapacity && !before(bytes, fText) && before(bytes, fText + fLength);
    std::size_t offset = fromThis ? static_cast<std::size_t>(bytes - fText) : 0;
    if (!Reserve(fLength + length))
        return false;
    // The offset finds the piece again after a move: "abc" appended to itself copies 3 bytes from
    // offset 0 to position 3.
    std::memcpy(fText + fLength, fromThis ? fText + offset : bytes, length);
    fLength += length;
    fText[fLength] = '\0';
    return true;
}

// Makes room for length bytes and the zero byte, keeping the text; growth doubles, so a run of
// appends copies each byte a bounded number of times.
bool BString::Reserve(std::size_t length)
{
    // Strictly less, because the zero byte needs a place as well.
    if (fCapacity && length < fCapacity)
        return true;
    if (length >= SIZE_MAX / 2)
        return false;
    std::size_t capacity = length + 1;
    // A full capacity of 16 asked for length 16 needs 17 and gets 32; length 40 gets 41.
    if (fCapacity && capacity < fCapacity * 2)
        capacity = fCapacity * 2;
    char* text = static_cast<char*>(std::realloc(fCapacity ? fText : nullptr, capacity));
    if (!text)
        return false;
    // Fresh memory has no terminator yet, and the text must read as empty until the caller fills
    // it.
    if (!fCapacity)
        text[0] = '\0';
    fText = text;
    fCapacity = capacity;
    return true;
}
